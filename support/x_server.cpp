// X servers of a screen size of their own, for cases that need one.
#include "host.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A line from `fd`, without its newline.  The server writes its display
// number and the newline apart, and ends when the pipe is closed between
// them: read up to the newline.
static std::string ReadLine(int fd)
{
    std::string line;
    char c;

    for (;;) {
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1 || c == '\n')
            return line;
        line += c;
    }
}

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
    std::string number = ReadLine(ready[0]);
    close(ready[0]);
    if (number.empty()) {
        StopXServer(*server);
        return "";
    }
    return ":" + number;
}

void StopXServer(pid_t server)
{
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}
