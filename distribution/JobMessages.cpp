// Handing a job's boxes to its report.

#include "distribution/JobMessages.h"

class TJobMessages::TService : public TMessageService {
public:
    TService(const TNotice& message, const TQuestion& ask, TMessageService& previous)
        : message_(message), ask_(ask), previous_(previous) {}

    TModalResult Show(const TMessageRequest& request) override {
        if (request.IsQuestion())
            return ask_ ? ask_(request) : previous_.Show(request);
        if (!message_)
            return previous_.Show(request);
        message_(request);
        return ModalResultOf(request.Buttons.value(0, mbOK));
    }

private:
    const TNotice& message_;
    const TQuestion& ask_;
    TMessageService& previous_;
};

TJobMessages::TJobMessages(const TNotice& message, const TQuestion& ask) {
    // Without either the service in use shows everything as it would without the job.
    if (!message && !ask)
        return;
    service_ = std::make_unique<TService>(message, ask, MessageService());
    scope_ = std::make_unique<TMessageServiceScope>(*service_);
}

TJobMessages::~TJobMessages() {
    scope_.reset();
}
