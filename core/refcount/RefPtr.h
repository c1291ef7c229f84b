#pragma once
// TRefPtr<T>: holds one reference to an intrusively counted object (IRefCounted
// or anything with the same AddRef/Release pair) and gives it back when the
// holder is destroyed, reset or assigned. Copying takes another reference;
// moving hands the same one over.
//
// A raw pointer never turns into a holder silently: the caller says whether
// the reference is one it already owns (Adopt: a creator's reference, or one a
// function returned to the caller) or a new one to be taken (Acquire). Detach
// gives the reference up to an API that takes ownership of it.
//
// The holder is emptied before Release runs, so code that the release reaches
// (a destructor, a listener) sees it empty rather than pointing at a dying
// object. Main thread only, like the counts themselves.

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
concept RefCountable = requires(T* p)
{
    p->AddRef();
    p->Release();
};

template <class T> class TRefPtr
{
  public:
    TRefPtr() = default;
    TRefPtr(std::nullptr_t) {}

    // Takes over a reference the caller already holds: the count is not touched.
    [[nodiscard]] static TRefPtr Adopt(T* p) { return TRefPtr(p); }
    // Takes a new reference of its own.
    [[nodiscard]] static TRefPtr Acquire(T* p)
    {
        if (p) p->AddRef();
        return TRefPtr(p);
    }

    TRefPtr(const TRefPtr& other) : m_ptr(other.m_ptr)
    {
        if (m_ptr) m_ptr->AddRef();
    }
    TRefPtr(TRefPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    // From a holder of a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TRefPtr(const TRefPtr<U>& other) : m_ptr(other.Get())
    {
        if (m_ptr) m_ptr->AddRef();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TRefPtr(TRefPtr<U>&& other) noexcept : m_ptr(other.Detach())
    {
    }

    ~TRefPtr()
    {
        static_assert(RefCountable<T>, "TRefPtr holds objects with AddRef and Release");
        Reset();
    }

    // Copy-and-swap: assigning a holder to itself (or to one holding the same
    // object) never lets the count reach zero on the way.
    TRefPtr& operator=(const TRefPtr& other)
    {
        TRefPtr(other).Swap(*this);
        return *this;
    }
    TRefPtr& operator=(TRefPtr&& other) noexcept
    {
        TRefPtr(std::move(other)).Swap(*this);
        return *this;
    }
    TRefPtr& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    // Gives the reference back; the holder is empty before Release runs.
    void Reset()
    {
        if (T* p = std::exchange(m_ptr, nullptr)) p->Release();
    }
    // Hands the reference to the caller without releasing it.
    [[nodiscard]] T* Detach() { return std::exchange(m_ptr, nullptr); }
    void Swap(TRefPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    friend bool operator==(const TRefPtr& a, const TRefPtr& b) { return a.m_ptr == b.m_ptr; }
    friend bool operator==(const TRefPtr& a, const T* b) { return a.m_ptr == b; }
    friend bool operator==(const TRefPtr& a, std::nullptr_t) { return a.m_ptr == nullptr; }

  private:
    explicit TRefPtr(T* p) : m_ptr(p) {}

    T* m_ptr = nullptr;
};
