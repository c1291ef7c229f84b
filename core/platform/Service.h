#pragma once
// TService<T>: the one process-wide instance of a service, owned here and
// reached through the service's own accessor (X::Get(), X::Create(...),
// X::Destroy()). The shell creates services in a fixed order and destroys them
// in reverse; the restart loop then creates them again in the same process.
//
//   Create(make)  installs what make() returns (a std::unique_ptr<T>, null when
//                 the service cannot start) unless one is already installed;
//                 either way returns the installed one (null on failure).
//                 make is not called when one exists. CreateAndInit(args...)
//                 is the usual make: construct, then Init(args...).
//   Get()         the installed one; null before Create and after Destroy.
//   Destroy()     destroys the installed one; nothing when there is none.
//
// While its destructor runs the service is still installed: what it tears
// down may look it up (the allocator's owner, a manager its members report
// to), as they could when it was alive. Get() is null once Destroy returns.
// Main thread only.

#include <memory>

template <class T> class TService
{
  public:
    static T* Get() { return s_instance; }

    template <class Make> static T* Create(Make&& make)
    {
        if (!s_instance) s_instance = std::forward<Make>(make)().release();
        return s_instance;
    }

    // The usual start: construct, then Init(args...); a service whose Init fails
    // is destroyed and none is installed.
    template <class... Args> static T* CreateAndInit(Args&&... args)
    {
        return Create(
            [&]
            {
                auto made = std::make_unique<T>();
                return made->Init(std::forward<Args>(args)...) ? std::move(made) : std::unique_ptr<T>();
            });
    }

    static void Destroy()
    {
        if (!s_instance) return;
        delete s_instance;
        s_instance = nullptr;
    }

  private:
    // A plain pointer: a file that only reads the service needs nothing of T
    // but its name (no destructor at exit pulls T's code into every program
    // that mentions it). One still installed at exit stays reachable.
    static inline T* s_instance = nullptr;
};
