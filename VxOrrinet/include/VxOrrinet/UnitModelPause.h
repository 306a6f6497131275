#pragma once

#include <VxOrrinet/DravonSession.h>

#include <functional>
#include <memory>

namespace remote
{
/** Suspends the session's unit model while a closing box of an operation waits for the user,
    the unit held in the rack meanwhile. The returned function, called once the box was
    answered, resumes the model when it is still the session's one. Message thread only. */
inline std::function<void()> pauseUnitModelUntilAnswered (DravonSession& session)
{
    auto* model = session.getDravonModel();
    if (model != nullptr)
        model->setSuspended (true);
    auto hold = std::make_shared<DravonSession::QuestionHold> (session);
    return [hold, model]
    {
        auto* owner = hold->getSession();
        if (owner == nullptr || model == nullptr || owner->getDravonModel() != model)
            return;
        model->setSuspended (false);
        model->notifyCommandPending();
    };
}
} // namespace remote
