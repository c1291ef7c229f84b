// Each game run in these tests opens and closes its window, and with it the
// GL libraries the window system loads at run time. Those keep allocations
// reachable only from their own static data; once a library is unloaded the
// leak checker can no longer see those roots and reports the allocations as
// lost. The test process therefore keeps every library it loads until it
// exits: unloading becomes a no-op here. Leaks of our own code are still
// reported, with their stacks.
extern "C" int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
