// SPDX-License-Identifier: MIT
// temp_file.cpp - see temp_file.h. The temporary file gets the mode a
// newly created file would get (0666 less the umask), so the renamed file
// looks like any other output.
#include "temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

bool temp_create(const std::string& target, TempFile* out, std::string* error)
{
    std::string name = target + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    out->path = buffer.data();
    out->stream = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!out->stream) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        close(fd);
        unlink(out->path.c_str());
        out->path.clear();
        return false;
    }
    return true;
}

bool temp_finish(TempFile* temp, std::string* error)
{
    bool ok = std::fflush(temp->stream) == 0 && fsync(fileno(temp->stream)) == 0;
    int err = errno;
    if (std::fclose(temp->stream) != 0 && ok) {
        ok = false;
        err = errno;
    }
    temp->stream = nullptr;
    if (!ok) *error = "cannot write " + temp->path + ": " + std::strerror(err);
    return ok;
}

bool temp_commit(TempFile* temp, const std::string& target, std::string* error)
{
    if (std::rename(temp->path.c_str(), target.c_str()) != 0) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    temp->path.clear();
    return true;
}

void temp_discard(TempFile* temp)
{
    if (temp->stream) std::fclose(temp->stream);
    temp->stream = nullptr;
    if (!temp->path.empty()) unlink(temp->path.c_str());
    temp->path.clear();
}
