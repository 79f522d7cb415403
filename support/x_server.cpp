// X servers of a screen size of their own, for cases that need one.
#include "host.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// -displayfd: Xvfb takes a free display and writes its number once it
// accepts clients.  -noreset: the last client to leave would otherwise
// reset the server, and with it the root window's properties.
std::string StartXServer(const char *screen, pid_t *server)
{
    int ready[2];
    if (pipe(ready) != 0)
        return "";
    *server = fork();
    if (*server == 0) {
        close(ready[0]);
        std::string fd = std::to_string(ready[1]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
               "tcp", "-noreset", (char *) nullptr);
        _exit(127);
    }
    close(ready[1]);
    char number[32] = "";
    ssize_t n = read(ready[0], number, sizeof number - 1);
    close(ready[0]);
    if (n <= 0) {
        StopXServer(*server);
        return "";
    }
    return ":" + std::string(number, strcspn(number, "\n"));
}

void StopXServer(pid_t server)
{
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}
