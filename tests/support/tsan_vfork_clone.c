// Preloaded (LD_PRELOAD) by scripts/tsan into every program it runs; not part of any
// build target.
//
// QProcess starts its children with clone(CLONE_VM | CLONE_VFORK): the child runs in
// the parent's memory, on the parent thread's thread-local storage, until it calls
// exec. The ThreadSanitizer runtime of GCC 12 wraps clone as if it were fork and runs
// its child-side bookkeeping in that child, which, sharing the memory, rewrites the
// parent's own state: the process is marked "forked while multi-threaded" (its next
// thread start dies with "starting new threads after multi-threaded fork") and the
// thread that started the child is left ignoring every lock it takes from then on
// (later hand-overs through a mutex on that thread are reported as races with "no
// mutex held"). die_after_fork=0 only hides the first of the two.
//
// Calls that share the memory therefore go straight to the C library's clone, the
// sanitizer never sees them (as with posix_spawn, whose clone it cannot see either);
// the child only prepares and calls exec. Any other clone still goes through the
// sanitizer.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

typedef int (*TCloneProc)(int (*)(void *), void *, int, void *, ...);

int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);

    TCloneProc proc = NULL;
    if (flags & CLONE_VM) {
        void *libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (libc)
            proc = (TCloneProc)dlsym(libc, "clone");
    } else {
        proc = (TCloneProc)dlsym(RTLD_NEXT, "clone"); // the sanitizer's
    }
    if (!proc)
        proc = (TCloneProc)dlsym(RTLD_NEXT, "clone");
    return proc(fn, stack, flags, arg, parentTid, tls, childTid);
}
