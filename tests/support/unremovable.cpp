// Unremovable files for the tests of failing deletes.
#include "support/unremovable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

bool testMakeUnremovable(const std::string& folder, const std::string& file)
{
    // Removing a file takes write permission on its folder, not on the file; root passes mode
    // bits.
    if (geteuid() != 0)
        return chmod(folder.c_str(), 0555) == 0;
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Added to the flags just read, so the file's other attributes stay.
    flags |= FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

void testMakeRemovable(const std::string& path)
{
    // The immutable flag goes first, since chmod fails while it is set.
    std::string cmd = "chattr -R -i '" + path + "' 2>/dev/null; chmod -R u+rwx '" + path + "' 2>/dev/null";
    (void)!system(cmd.c_str());
}
