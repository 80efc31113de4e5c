// A loadable module that is not a plug-in: it exports a function, but no XOPMain.
extern "C" __attribute__((visibility("default"))) int notAnEntryPoint() { return 0; }
