#pragma once

// The boxes of a job without a window: while a TJobMessages lives, every notice and question
// shown through the message service on this thread (the job's own, and those of the gathering,
// the save and the checks it calls) goes to the job's report; what the report does not take goes
// to the service that was in use. GUI thread only; scopes nest.

#include "base/MessageService.h"

#include <functional>
#include <memory>

class TJobMessages {
public:
    using TNotice = std::function<void(const TMessageRequest& notice)>;
    using TQuestion = std::function<TModalResult(const TMessageRequest& box)>;

    // message and ask are the report's (either may be empty); they must outlive the scope.
    TJobMessages(const TNotice& message, const TQuestion& ask);
    ~TJobMessages();
    TJobMessages(const TJobMessages&) = delete;
    TJobMessages& operator=(const TJobMessages&) = delete;

private:
    class TService;
    std::unique_ptr<TService> service_;
    std::unique_ptr<TMessageServiceScope> scope_;
};
