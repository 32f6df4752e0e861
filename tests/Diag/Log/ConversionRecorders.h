// What a conversion reports: the messages, with what each report carries.
#pragma once

#include "Support/RecordingPublisher.h"

// Records a report as the Exception message it stands for:
// "2|<where>|<what>|Caught at: <context>".
class ReportingPublisher : public RecordingPublisher
{
public:
    void report(Lang::Exception const& e, Lang::String const& context) override
    {
        send(App::MessageLevel::Exception, Lang::String(e.where()), Lang::String(e.what()),
             Lang::String("Caught at: ") + context);
    }
};
