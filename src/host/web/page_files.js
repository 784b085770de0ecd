// The page's file layer. The module has no file system: the run's data
// files are held in memory, and only a few calls still reach the C
// library's files. The one file there is is the trace device
// (kPageTraceDevice in query_arguments.hpp), a regular file whose bytes go
// to the page's script as they are written; emptying it begins the trace
// again. Standard output and error go to the console, a line at a time;
// every other file is missing.
mergeInto(LibraryManager.library, {
  $PageFiles: {
    kTrace: 3,
    lines: { 1: '', 2: '' },
    print: function(fd, text) {
      var lines = (PageFiles.lines[fd] + text).split('\n');
      PageFiles.lines[fd] = lines.pop();
      for (var i = 0; i < lines.length; ++i) (fd === 1 ? out : err)(lines[i]);
    },
  },

  __syscall_open__deps: ['$PageFiles'],
  __syscall_open: function(path, flags, varargs) {
    if (UTF8ToString(path) === '/dev/morvo-trace') return PageFiles.kTrace;
    return -{{{ cDefine('ENOENT') }}};
  },
  __syscall_stat64: function(path, buf) {
    return -{{{ cDefine('ENOENT') }}};
  },
  __syscall_lstat64: function(path, buf) {
    return -{{{ cDefine('ENOENT') }}};
  },
  __syscall_fstatat64: function(dirfd, path, buf, flags) {
    return -{{{ cDefine('ENOENT') }}};
  },
  __syscall_fstat64__deps: ['$PageFiles'],
  __syscall_fstat64: function(fd, buf) {
    if (fd !== PageFiles.kTrace) return -{{{ cDefine('EBADF') }}};
    HEAPU8.fill(0, buf, buf + {{{ C_STRUCTS.stat.__size__ }}});
    {{{ makeSetValue('buf', C_STRUCTS.stat.st_mode, '0x81A4', 'i32') }}};
    return 0;
  },
  __syscall_ftruncate64__deps: ['$PageFiles'],
  __syscall_ftruncate64: function(fd, low, high) {
    if (fd !== PageFiles.kTrace) return -{{{ cDefine('EBADF') }}};
    Module.page.rewindTrace();
    return 0;
  },
  __syscall_fcntl64: function(fd, cmd, varargs) {
    return 0;
  },
  __syscall_ioctl: function(fd, op, varargs) {
    return -{{{ cDefine('ENOTTY') }}};
  },
  __syscall_poll: function(fds, nfds, timeout) {
    return 0;
  },

  fd_write__deps: ['$PageFiles'],
  fd_write: function(fd, iov, iovcnt, pnum) {
    if (fd !== PageFiles.kTrace && fd !== 1 && fd !== 2) return {{{ cDefine('EBADF') }}};
    var written = 0;
    for (var i = 0; i < iovcnt; ++i) {
      var at = {{{ makeGetValue('iov', 'i * 8', 'i32') }}};
      var length = {{{ makeGetValue('iov', 'i * 8 + 4', 'i32') }}};
      var bytes = HEAPU8.subarray(at, at + length);
      if (fd === PageFiles.kTrace) {
        Module.page.traceBytes(bytes);
      } else {
        PageFiles.print(fd, UTF8ArrayToString(bytes, 0, length));
      }
      written += length;
    }
    {{{ makeSetValue('pnum', 0, 'written', 'i32') }}};
    return 0;
  },
  fd_seek__deps: ['$PageFiles'],
  fd_seek: function(fd, {{{ defineI64Param('offset') }}}, whence, newOffset) {
    if (fd !== PageFiles.kTrace) return {{{ cDefine('ESPIPE') }}};
    {{{ makeSetValue('newOffset', 0, '0', 'i32') }}};
    {{{ makeSetValue('newOffset', 4, '0', 'i32') }}};
    return 0;
  },
  fd_read: function(fd, iov, iovcnt, pnum) {
    return {{{ cDefine('EBADF') }}};
  },
  fd_pread: function(fd, iov, iovcnt, {{{ defineI64Param('offset') }}}, pnum) {
    return {{{ cDefine('EBADF') }}};
  },
  fd_close: function(fd) {
    return 0;
  },
});
