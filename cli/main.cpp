// tessan-host: runs the plug-in inside the stand-in host from the command line.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/commands/call_command.h"
#include "cli/commands/sld_command.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/functions_command.h"
#include "cli/commands/reflect_command.h"
#include "cli/modules/command_module.h"
#include "cli/output/standard_output.h"

namespace {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

const Command kCommands[] = {
    {"reflect", "compute, compare and plot reflectivity from files", tessan::cli::runReflectCommand},
    {"fit", "fit a film to measured reflectivity", tessan::cli::runFitCommandInModule},
    {"functions", "list the plug-in's functions and their parameters",
     tessan::cli::runFunctionsCommand},
    {"sample", "show what a sample file compiles to: media, parameters, the call",
     tessan::cli::runSampleCommandInModule},
    {"sld", "scattering length density of a material from its formula", tessan::cli::runSldCommand},
    {"call", "call one plug-in function with waves read from files", tessan::cli::runCallCommand},
    {"serve", "the workbench: data, sample, curve and fit in the browser", tessan::cli::runServeCommandInModule},
};

void printUsage(std::ostream& out) {
    out << "usage: tessan-host COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const Command& command : kCommands)
        out << "  " << command.name << std::string(11 - std::string(command.name).size(), ' ')
            << command.summary << '\n';
    out << "\n'tessan-host COMMAND --help' describes a command and its options;\n"
           "'tessan-host --version' prints the version.\n"
           "\nExit status: 0 success; 1 the plug-in failed, memory ran out, or a result could not\n"
           "be written; 2 bad usage or input; 3 a fit stopped before it converged (outputs\n"
           "written).\n"
           "\nexamples:\n"
           "  tessan-host reflect --plot reflectivity.svg\n"
           "  tessan-host reflect --model film.txt --data measured.ort -o fit.txt --plot fit.svg\n"
           "  tessan-host functions\n"
           "  tessan-host sld SiO2 --density 2.2 --xray --energy 8.048\n"
           "  tessan-host call Tessan --coef film.txt --q 0.05\n";
}

tessan::cli::DescriptorBuffer standardOutputBuffer(STDOUT_FILENO);
std::ostream standardOutput(&standardOutputBuffer);

// Exit 0 only when every byte of standard output arrived: a full disk, a closed pipe or
// a closed descriptor is reported, exit status 1.
int finishStandardOutput(int status) {
    standardOutput.flush();
    int error = standardOutputBuffer.failure();
    if (error == 0) return status;
    std::cerr << "tessan-host: cannot write standard output: " << std::strerror(error) << '\n';
    return status == tessan::cli::kExitSuccess ? tessan::cli::kExitNotWritten : status;
}

}  // namespace

int main(int argc, char** argv) {
    // The large buffers of a run (file text, waves, the table) come and go one after
    // another; keeping freed memory in the heap lets the next reuse pages already mapped
    // instead of faulting in fresh ones for each.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // A closed pipe is a failed write reported like any other, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(std::cerr);
        return tessan::cli::kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        printUsage(standardOutput);
        return finishStandardOutput(tessan::cli::kExitSuccess);
    }
    if (args[0] == "--version") {
        standardOutput << "tessan-host " << TESSAN_VERSION << '\n';
        return finishStandardOutput(tessan::cli::kExitSuccess);
    }
    for (const Command& command : kCommands) {
        if (args[0] != command.name) continue;
        int status = tessan::cli::kExitUsage;
        try {
            status = command.run(std::vector<std::string>(args.begin() + 1, args.end()),
                                 standardOutput, std::cerr);
        } catch (const std::bad_alloc&) {
            std::cerr << "tessan-host: out of memory\n";
            status = tessan::cli::kExitOutOfMemory;
        } catch (const std::exception& failure) {
            std::cerr << "tessan-host: " << failure.what() << '\n';
        }
        return finishStandardOutput(status);
    }
    std::cerr << "tessan-host: unknown command '" << args[0] << "'\n";
    printUsage(std::cerr);
    return tessan::cli::kExitUsage;
}
