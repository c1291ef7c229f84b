// halcyra: the game. Everything happens in RunProgram; the command line is
// optional and only serves automation and one-off player choices.

#include "app/Program.h"
#include "app/platform/Options.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    SAppOptions options;
    std::string message;
    switch (ParseOptions(argc, argv, options, &message))
    {
    case OPTIONS_EXIT:
        std::fputs(message.c_str(), stdout);
        return 0;
    case OPTIONS_ERROR:
        std::fprintf(stderr, "halcyra: %s\n", message.c_str());
        return 2;
    case OPTIONS_RUN:
        break;
    }

    SRunReport report;
    int status = RunProgram(options, &report);
    if (!options.reportPath.empty() && !WriteRunReport(options.reportPath, report))
    {
        std::fprintf(stderr, "halcyra: cannot write '%s'\n", options.reportPath.c_str());
        status = 1;
    }
    return status;
}
