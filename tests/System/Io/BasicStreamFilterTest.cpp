// The filter hands every operation down, closes the stream below on close()
// only, and refuses to be made without one.
#include "System/Io/BasicStreamFilter.h"

#include <gtest/gtest.h>

#include "Lang/NullPointerException.h"
#include "Support/LangThrown.h"
#include "Support/RecordingStream.h"

namespace {

using System::Io::SeekFrom;
typedef std::vector<std::string> Calls;
typedef Rc::Pointer<System::Io::BasicStreamFilter<unsigned char>> FilterPointer;

TEST(BasicStreamFilter, HandsEverythingDown)
{
    Rc::Pointer<RecordingStream> inner;
    inner.create(Counting(10));
    FilterPointer filter;
    filter.create(inner);
    // One reference is the test's own and one the filter's; the count of 1 after the reset below
    // shows that the filter gave its back.
    EXPECT_EQ(inner->getRef(), 2);
    Bytes out(4);
    EXPECT_EQ(filter->read(out.data(), 4), 4u);
    EXPECT_EQ(filter->write(out.data(), 3), 3u);
    // The 3 bytes written at position 4 end at 7, inside the 10 bytes of content, so the end stays
    // at 10 and -2 from it gives 8.
    EXPECT_EQ(filter->seek(-2, SeekFrom::End), 8u);
    filter->flush();
    filter->setSize(5);
    // Taking the calls also empties the record, so the later check for no calls covers the reset
    // alone.
    EXPECT_EQ(inner->take(),
              (Calls{"read 4 -> 4", "write 3 -> 3", "seek -2 2 -> 8", "flush", "setSize 5"}));

    // Destroying releases without closing.
    filter.reset();
    EXPECT_EQ(inner->getRef(), 1);
    EXPECT_TRUE(inner->take().empty());
}

TEST(BasicStreamFilter, CloseClosesAndReleases)
{
    Rc::Pointer<RecordingStream> inner;
    inner.create();
    FilterPointer filter;
    filter.create(inner);
    filter->close();
    // The first close let go of the stream, so this one has nothing to pass on and must not throw.
    filter->close();
    EXPECT_EQ(inner->take(), (Calls{"close"}));
    EXPECT_EQ(inner->getRef(), 1);
    // Once closed, the filter reports a null pointer instead of ignoring the call.
    EXPECT_TRUE(CatchLang([&] { filter->flush(); }).Is<Lang::NullPointerException>());
}

TEST(BasicStreamFilter, RefusesAnEmptyStream)
{
    LangThrown const thrown = CatchLang([] { FilterPointer().create(Rc::Pointer<System::Io::BasicStream<unsigned char>>()); });
    EXPECT_TRUE(thrown.Is<Lang::NullPointerException>());
    EXPECT_EQ(thrown.what, "Output stream pointer is NULL");
    EXPECT_EQ(thrown.where, "System/Io/BasicStreamFilter(43) : BasicStreamFilter");
}

} // namespace
