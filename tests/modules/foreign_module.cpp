// A module that says it belongs to another build of tessan-host, for the refusal of
// a plotting or fitting module that does not match the program.
extern "C" __attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return "tessan-host 0.0-elsewhere";
}
