// Reference counting: the count walks of Heap objects, Local objects that
// survive releases, the finalisation of IRefCountEx objects and the throws
// of empty pointers.
#include "Mem/RefCount.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Lang/NullPointerException.h"
#include "Support/LangThrown.h"

namespace Fixture {

// A shared class: it declares its destructor after its own operations and
// counts its destructions.
class Probe : public Rc::IRefCount
{
public:
    explicit Probe(int& destroyed, int value = 7) : mDestroyed(destroyed), mValue(value) {}
    virtual int add(int n) { return mValue += n; }
    int value() const { return mValue; }
    virtual ~Probe() { ++mDestroyed; }

private:
    int& mDestroyed;
    int mValue;
};

class Derived : public Probe
{
public:
    using Probe::Probe;
    int add(int n) override { return Probe::add(2 * n); }
};

// Refuses to be made.
class Refusing : public Probe
{
public:
    explicit Refusing(int& destroyed) : Probe(destroyed) { throw std::runtime_error("no"); }
};

} // namespace Fixture

namespace {

using Fixture::Probe;

TEST(RefCount, CreateCopyDropWalk)
{
    int destroyed = 0;
    {
        Rc::Pointer<Probe> p;
        EXPECT_EQ(&p.create(destroyed), &p);
        EXPECT_EQ(p->getRef(), 1);
        {
            Rc::Pointer<Probe> copy(p);
            EXPECT_EQ(p->getRef(), 2);
            // A raw pointer taken from a pointer makes a new owner again.
            Rc::Pointer<Probe> again(copy.get());
            EXPECT_EQ(p->getRef(), 3);
        }
        EXPECT_EQ(p->getRef(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, AssignmentMovesOneReference)
{
    int destroyedA = 0;
    int destroyedB = 0;
    Rc::Pointer<Probe> a;
    a.create(destroyedA);
    Rc::Pointer<Probe> b;
    b.create(destroyedB);
    Rc::Pointer<Probe> b2(b);

    // Assigning the held object again changes nothing (through a second
    // name, so that no compiler takes it for a slip).
    Rc::Pointer<Probe> const& sameA = a;
    a = sameA;
    b2 = b;
    b2 = b.get();
    EXPECT_EQ(a->getRef(), 1);
    EXPECT_EQ(b->getRef(), 2);

    b2 = a;
    EXPECT_EQ(a->getRef(), 2);
    EXPECT_EQ(b->getRef(), 1);
    b = a;
    EXPECT_EQ(destroyedB, 1);
    EXPECT_EQ(a->getRef(), 3);

    b.reset();
    EXPECT_FALSE(b);
    b2 = nullptr;
    EXPECT_EQ(a->getRef(), 1);
    EXPECT_EQ(destroyedA, 0);

    // create on a pointer that holds an object lets that one go.
    a.create(destroyedB);
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(a->getRef(), 1);
}

TEST(RefCount, PointerToBaseSharesTheCount)
{
    int destroyed = 0;
    {
        Rc::Pointer<Fixture::Derived> derived;
        derived.create(destroyed, 10);
        Rc::Pointer<Probe> base(derived);
        EXPECT_EQ(derived->getRef(), 2);
        EXPECT_EQ(base.get(), derived.get());
        EXPECT_EQ(base->add(1), 12);
        derived.reset();
        Rc::Pointer<Probe> other;
        other = base;
        EXPECT_EQ(other->getRef(), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, FailedCreateKeepsWhatThePointerHeld)
{
    int destroyed = 0;
    Rc::Pointer<Probe> p;
    p.create(destroyed, 3);
    Rc::Pointer<Fixture::Refusing> refused;
    EXPECT_THROW(refused.create(destroyed), std::runtime_error);
    EXPECT_FALSE(refused);
    // The storage of the refused object is freed (the leak checker of the
    // sanitizer build would report it otherwise); its base was destroyed.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(p->getRef(), 1);
}

TEST(RefCount, LocalObjectsAreNotCounted)
{
    int destroyed = 0;
    {
        Rc::Local<Probe> local(destroyed);
        EXPECT_EQ(local.addRef(), -1);
        EXPECT_EQ(local.getRef(), -1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(local.release(), -1);
        {
            Rc::Pointer<Probe> p(&local);
            Rc::Pointer<Probe> q(p);
            Rc::Pointer<Probe> r;
            r.create(destroyed);
            r = q;
            EXPECT_EQ(destroyed, 1);
            EXPECT_EQ(r->getRef(), -1);
        }
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(local.value(), 7);
    }
    EXPECT_EQ(destroyed, 2);
}

// Finalised on the last release: records what it sees, makes and drops a
// pointer to itself, and may throw.
class Closing : public Rc::IRefCountEx
{
public:
    struct Seen
    {
        int initialized = 0;
        int finalized = 0;
        long long countInFinalize = 0;
        long long countWithSelf = 0;
        int destroyed = 0;
    };

    Closing(Seen& seen, bool throws) : mSeen(seen), mThrows(throws) {}
    void initialize() override { ++mSeen.initialized; }
    void finalize() override
    {
        ++mSeen.finalized;
        mSeen.countInFinalize = getRef();
        {
            Rc::Pointer<Closing> self(this);
            mSeen.countWithSelf = self->getRef();
        }
        if (mThrows)
            throw std::runtime_error("close failed");
    }
    virtual ~Closing() { ++mSeen.destroyed; }

private:
    Seen& mSeen;
    bool mThrows;
};

TEST(RefCount, LastReleaseFinalizesOnceWithCountOne)
{
    for (bool throws : {false, true}) {
        Closing::Seen seen;
        {
            Rc::Pointer<Closing> p;
            p.create(seen, throws);
            Rc::Pointer<Closing> copy(p);
            p.reset();
            EXPECT_EQ(seen.finalized, 0);
        }
        EXPECT_EQ(seen.finalized, 1) << throws;
        EXPECT_EQ(seen.countInFinalize, 1);
        EXPECT_EQ(seen.countWithSelf, 2);
        EXPECT_EQ(seen.destroyed, 1);
        EXPECT_EQ(seen.initialized, 0);
    }
}

TEST(RefCount, EmptyPointerThrowsAtItsOperator)
{
    Rc::Pointer<Probe> const empty;
    struct Case
    {
        LangThrown thrown;
        char const* where;
    } const cases[] = {
        {CatchLang([&] { *empty; }), "Mem/RefCount(716) : operator*"},
        {CatchLang([&] { empty->value(); }), "Mem/RefCount(725) : operator->"},
        {CatchLang([&] { empty->*&Probe::add; }), "Mem/RefCount(735) : operator->*"},
    };
    for (Case const& c : cases) {
        EXPECT_TRUE(c.thrown.Is<Lang::NullPointerException>()) << c.where;
        EXPECT_EQ(c.thrown.what, "NULL N7Fixture5ProbeE pointer");
        EXPECT_EQ(c.thrown.where, c.where);
    }
    EXPECT_FALSE(empty);
}

TEST(RefCount, MemberFunctionThroughTheHeldObject)
{
    int destroyed = 0;
    Rc::Pointer<Fixture::Derived> p;
    p.create(destroyed, 1);
    // Bound to the object, the call is virtual like any other.
    EXPECT_EQ((p->*&Probe::add)(3), 7);
    EXPECT_EQ((p->*&Probe::value)(), 7);
}

// An object that holds the only reference to itself.
class Node : public Rc::IRefCount
{
public:
    explicit Node(int& destroyed) : mDestroyed(destroyed) {}
    virtual ~Node() { ++mDestroyed; }
    Rc::Pointer<Node> self;

private:
    int& mDestroyed;
};

// Letting go of the last reference destroys the pointer being changed: it
// is changed before the release, never after.
TEST(RefCount, PointerInsideTheObjectItReleases)
{
    int destroyed = 0;
    for (int assign = 0; assign < 2; ++assign) {
        Node* node = nullptr;
        {
            Rc::Pointer<Node> p;
            p.create(destroyed);
            p->self = p;
            node = p.get();
        }
        EXPECT_EQ(node->getRef(), 1);
        if (assign)
            node->self = nullptr;
        else
            node->self.reset();
    }
    EXPECT_EQ(destroyed, 2);
}

} // namespace
