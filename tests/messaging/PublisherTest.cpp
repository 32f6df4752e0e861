// The message publisher: order of delivery, re-entrant sends, subscription
// changes from inside a callback, a throwing subscriber, unsubscribing, the
// texts of messages and reports.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "PublisherSupport.h"
#include "Xtl/StringStream.h"

namespace {

// A subscriber that logs "<name>:<summary>" for every message it gets and
// can be given something to do on one summary.
struct Recorder
{
    // The log is held by reference, so recorders given the same vector write into one list and the
    // test can check the order between them.
    Recorder(std::vector<std::string>& log, char const* name) : log(log), name(name) {}

    // The entry is logged before the action runs, so it is there even when the action sends again
    // or throws.
    void onMessage(App::Message* message)
    {
        std::string const summary = message->getSummary().str();
        log.push_back(name + ":" + summary);
        // The second test keeps an empty std::function from being called, which would throw
        // std::bad_function_call; a recorder without an action only logs.
        if (summary == trigger && action)
            action();
    }

    // Each call builds a new delegate, but two from the same recorder compare equal, so
    // Unsubscribe can be given a fresh one. The delegate refers to this recorder, which therefore
    // has to outlive its use by the publisher.
    Publisher::Delegate delegate() { return Publisher::Delegate(this, &Recorder::onMessage); }

    std::vector<std::string>& log;
    std::string name;
    std::string trigger;
    std::function<void()> action;
};

typedef std::vector<std::string> Log;

TEST(MessagePublisher, DeliversInSendOrderToSubscribersInTheirOrder)
{
    App::MessagePublisher publisher;
    Log log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    // Nobody subscribed yet: the message is dropped unseen.
    Send(publisher, "early");
    Subscribe(publisher, a.delegate());
    Subscribe(publisher, b.delegate());
    Send(publisher, "1");
    Send(publisher, "2");
    // One message goes to both subscribers before the next one starts. The parentheses around
    // Log{...} are needed because the preprocessor would split the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ(log, (Log{"a:1", "b:1", "a:2", "b:2"}));
}

TEST(MessagePublisher, ReentrantSendsFollowTheCurrentMessage)
{
    App::MessagePublisher publisher;
    Log log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    a.trigger = "outer";
    // This runs while "outer" is still being delivered to a. The nested send only queues its
    // message and returns, so "a:sent" is logged ahead of both "inner" entries.
    a.action = [&] {
        Send(publisher, "inner");
        log.push_back("a:sent");
    };
    Subscribe(publisher, a.delegate());
    Subscribe(publisher, b.delegate());
    Send(publisher, "outer");
    EXPECT_EQ(log, (Log{"a:outer", "a:sent", "b:outer", "a:inner", "b:inner"}));
}

TEST(MessagePublisher, SubscribeInsideACallbackTakesEffectAfterwards)
{
    App::MessagePublisher publisher;
    Log log;
    Recorder a(log, "a");
    Recorder late(log, "late");
    a.trigger = "x";
    // The action's own message "y" does not match the trigger "x", so a does not subscribe late a
    // second time.
    a.action = [&] {
        Subscribe(publisher, late.delegate());
        Send(publisher, "y");
    };
    Subscribe(publisher, a.delegate());
    Send(publisher, "x");
    // The subscribe event was queued before "y", so "y" reaches the new
    // subscriber; "x" never does.
    EXPECT_EQ(log, (Log{"a:x", "a:y", "late:y"}));
    log.clear();
    // The subscription made inside the callback lasts beyond the send that made it.
    Send(publisher, "z");
    EXPECT_EQ(log, (Log{"a:z", "late:z"}));
}

TEST(MessagePublisher, AThrowingSubscriberReachesTheSenderAndDeliveryGoesOn)
{
    App::MessagePublisher publisher;
    Log log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    a.trigger = "boom";
    // The message is queued before the throw, while the delivery of "boom" is still running, so it
    // is left waiting when the exception leaves the outer Send.
    a.action = [&] {
        Send(publisher, "queued");
        throw std::runtime_error("subscriber failed");
    };
    Subscribe(publisher, a.delegate());
    Subscribe(publisher, b.delegate());
    EXPECT_THROW(Send(publisher, "boom"), std::runtime_error);
    // The throw ends the delivery of "boom" at a: b is never called for it, not even by the next
    // send, whose log below has no "b:boom".
    EXPECT_EQ(log, (Log{"a:boom"}));
    log.clear();
    // The message queued before the throw is delivered by the next send.
    Send(publisher, "after");
    EXPECT_EQ(log, (Log{"a:queued", "b:queued", "a:after", "b:after"}));
}

TEST(MessagePublisher, UnsubscribingRemovesOneSubscription)
{
    App::MessagePublisher publisher;
    Log log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    Subscribe(publisher, a.delegate());
    // The same delegate is added again, not merged with the first, so a is called twice for one
    // message.
    Subscribe(publisher, a.delegate());
    Subscribe(publisher, b.delegate());
    Send(publisher, "1");
    EXPECT_EQ(log, (Log{"a:1", "a:1", "b:1"}));
    log.clear();
    Unsubscribe(publisher, a.delegate());
    Send(publisher, "2");
    EXPECT_EQ(log, (Log{"a:2", "b:2"}));
    log.clear();
    Unsubscribe(publisher, a.delegate());
    // The first of these two calls takes away the last subscription of a. This one finds no match
    // and must leave b subscribed.
    Unsubscribe(publisher, a.delegate());
    Send(publisher, "3");
    EXPECT_EQ(log, (Log{"b:3"}));
    // A subscription for App::Message itself never matches a created one.
    Recorder plain(log, "plain");
    // The event is built by hand because the Subscribe helper always asks for MessageType().
    Rc::Pointer<Publisher::SubscribeEvent> event;
    event.create(Lang::TypeInfo(typeid(App::Message)), plain.delegate().getMemento());
    publisher.send(Rc::Pointer<App::Message>(event));
    log.clear();
    Send(publisher, "4");
    EXPECT_EQ(log, (Log{"b:4"}));
}

TEST(MessagePublisher, ReportsAnExceptionWithItsTexts)
{
    App::MessagePublisher publisher;
    std::vector<std::string> texts;
    struct Keeper
    {
        // A local struct cannot use the variables of the function around it, so the vector is
        // handed in by pointer.
        std::vector<std::string>* texts;
        void onMessage(App::Message* message) { texts->push_back(message->toString().str()); }
    } keeper{&texts};
    Subscribe(publisher, Publisher::Delegate(&keeper, &Keeper::onMessage));
    publisher.report(Lang::Exception(Lang::String("disk full"), Lang::String("Diag/Example(12) : write")),
                     "Converting frame 7");
    publisher.report(Lang::Exception(Lang::String(""), Lang::String("Here")), "context");
    ASSERT_EQ(texts.size(), 2u);
    // The exception's first text ends the headline, the context given to report comes next, and
    // the exception's second text is last.
    EXPECT_EQ(texts[0], "Exception: disk full\n   Caught at: Converting frame 7\n   Diag/Example(12) : write\n");
    // An empty first text still leaves the headline, with the space after its colon.
    EXPECT_EQ(texts[1], "Exception: \n   Caught at: context\n   Here\n");
    EXPECT_EQ(&App::MessagePublisher::getInstance(), &App::MessagePublisher::getInstance());
}

TEST(Message, PrintTexts)
{
    // The arguments are source, summary and description, but the printed order is summary,
    // description, source.
    Rc::Pointer<App::Message> const warning =
        App::Message::create(App::MessageLevel::Warning, "S", "Invalid HDLC frame", "D");
    Xtl::OstringStream out(std::ios_base::out | std::ios_base::binary);
    // Comparing addresses shows that print returns the very stream it was given, so calls can be
    // chained.
    EXPECT_EQ(&warning->print(out), &out);
    EXPECT_EQ(out.str().str(), "Warning: Invalid HDLC frame\n   D\n   S\n");
    EXPECT_EQ(warning->toString().str(), out.str().str());
    // A text-mode string stream writes its line ends as CR LF.
    Xtl::OstringStream text;
    warning->print(text);
    EXPECT_EQ(text.str().str(), "Warning: Invalid HDLC frame\r\n   D\r\n   S\r\n");

    struct Case
    {
        // An int lets the table hold 3, which has no level name and prints as "Invalid Level".
        int level;
        // With this stream flag set, print adds the level's number: level 1 gives "Warning (1)"
        // instead of "Warning".
        bool showpoint;
        char const* text;
    };
    Case const cases[] = {
        {0, false, "Info: s\n   d\n   src\n"},
        {1, false, "Warning: s\n   d\n   src\n"},
        {2, false, "Exception: s\n   d\n   src\n"},
        {3, false, "Invalid Level: s\n   d\n   src\n"},
        {1, true, "Warning (1): s\n   d\n   src\n"},
        {3, true, "Invalid Level (3): s\n   d\n   src\n"},
    };
    for (Case const& c : cases) {
        Rc::Pointer<App::Message> const message =
            App::Message::create(static_cast<App::MessageLevel::Enum>(c.level), "src", "s", "d");
        // A new stream for each case keeps showpoint and the earlier text from carrying over.
        Xtl::OstringStream text(std::ios_base::out | std::ios_base::binary);
        if (c.showpoint)
            text << std::showpoint;
        message->print(text);
        EXPECT_EQ(text.str().str(), c.text);
    }
}

TEST(FastDelegate, MementosCompareByObjectAndMember)
{
    Log log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    struct Other
    {
        void first(App::Message*) {}
        void second(App::Message*) {}
    } other;
    EXPECT_TRUE(a.delegate() == a.delegate());
    EXPECT_FALSE(a.delegate() == b.delegate());
    // Here the object is the same and only the member function differs; the check above has it the
    // other way round.
    EXPECT_FALSE(Publisher::Delegate(&other, &Other::first) == Publisher::Delegate(&other, &Other::second));
    // A subscribe event carries only the memento, so a delegate rebuilt from it must equal the
    // original and still call the same recorder.
    Publisher::Delegate const back(a.delegate().getMemento());
    EXPECT_TRUE(back == a.delegate());
    Rc::Pointer<App::Message> const message = App::Message::create(App::MessageLevel::Info, "", "via memento", "");
    back(message.get());
    EXPECT_EQ(log, (Log{"a:via memento"}));
}

} // namespace
