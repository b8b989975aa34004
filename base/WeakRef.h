#pragma once

#include <memory>

// A reference that reads null once its object is gone. Slides refer to the slide they were
// copied from and to their show by plain references; those objects may be freed first (a show
// assigned from a temporary copy), and a freed object's address can be reused by a new one.
//
// The referenced class holds a TLifetime member; TWeakRef<T> checks it before handing out the
// pointer. Single-threaded use, or readers that only look while the object is known to live.

class TLifetime {
public:
    TLifetime() = default;
    // A copied or assigned object is another object: it never shares its source's lifetime.
    TLifetime(const TLifetime&) : token_(std::make_shared<char>()) {}
    TLifetime& operator=(const TLifetime&) { return *this; }

    std::weak_ptr<void> Token() const { return token_; }

private:
    std::shared_ptr<char> token_ = std::make_shared<char>();
};

template <typename T> class TWeakRef {
public:
    TWeakRef() = default;
    TWeakRef(T* object, const TLifetime& lifetime) : object_(object), token_(lifetime.Token()) {}

    T* Get() const { return token_.expired() ? nullptr : object_; }
    void Reset() {
        object_ = nullptr;
        token_.reset();
    }

private:
    T* object_ = nullptr;
    std::weak_ptr<void> token_;
};
