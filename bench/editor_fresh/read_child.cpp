// The reference for a first Open: a fresh process that read()s a file into one buffer, as
// fast as it goes. Prints "read_ms" (open to close) and a byte of the file, so that nothing
// is left out.

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0)
        return 1;
    const auto size = static_cast<std::size_t>(info.st_size);
    const auto bytes = std::make_unique_for_overwrite<char[]>(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t part = ::read(fd, bytes.get() + got, size - got);
        if (part <= 0)
            return 1;
        got += static_cast<std::size_t>(part);
    }
    ::close(fd);
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf("read_ms %.3f\nlast_byte %d\n", elapsed.count(), bytes[size - 1]);
    return 0;
}
