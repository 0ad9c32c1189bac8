#include "core/ListedFile.h"

#include <fcntl.h>
#include <sys/stat.h>

bool ReadListedFileStatus(int folderFd, const char *name, ListedFile &file)
{
    struct statx st;
    if (statx(folderFd, name, 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_CTIME, &st) != 0)
        return false;
    if (!S_ISREG(st.stx_mode))
        return false;
    file.size = qint64(st.stx_size);
    file.modified = st.stx_mtime.tv_sec;
    // Where the file system keeps no birth time, the status change time stands in.
    file.created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_ctime.tv_sec;
    return true;
}
