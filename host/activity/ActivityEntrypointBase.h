#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/activity/ActivityCompletedEvent.h"
#include "host/activity/ActivityPayloadReadFailure.h"
#include "host/activity/ActivityStartPayload.h"
#include "host/activity/AddressablesHandler.h"
#include "host/activity/IActivityEntrypoint.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Profiler.h"

namespace Vantor::ActivityBridge {

// The framework side of an activity: reads the start document, loads the content catalog
// before Start and releases all content after Stop. An activity derives from it over its own
// info type and implements Start and Stop. Own it through std::shared_ptr (the launcher does):
// Launch and Exit keep the entry point alive until they end.
template <class TActivityInfo>
class ActivityEntrypointBase : public IActivityEntrypoint,
                               public std::enable_shared_from_this<ActivityEntrypointBase<TActivityInfo>> {
 public:
  static constexpr const char* s_Constructor = "ActivityEntrypointBase.ctor.DeserializePayload";
  static constexpr const char* s_LaunchDispatchCatalog = "ActivityEntrypointBase.Launch.DispatchInitCatalog";
  static constexpr const char* s_LaunchDispatchStart = "ActivityEntrypointBase.Launch.DispatchStart";

  // Throws ActivityPayloadReadFailure when the document is not valid JSON (the launcher logs
  // it and starts nothing). An empty text or the JSON null gives no start record.
  explicit ActivityEntrypointBase(std::string_view activityStartPayload) {
    platform::ProfileScope scope(s_Constructor);
    std::string error;
    if (!ReadActivityStartPayload<TActivityInfo>(activityStartPayload, _startActivityPayload, error))
      throw ActivityPayloadReadFailure(error);
  }

  ActivityEvent& OnEvent() override { return onEvent_; }

  platform::Task<> Launch(std::string catalogBaseUrl) override {
    auto keepAlive = this->weak_from_this().lock();
    {
      platform::ProfileScope scope(s_LaunchDispatchCatalog);
      co_await AddressablesHandler::InitializeCatalog(std::move(catalogBaseUrl));
    }
    // A cleanup that came while the catalog loaded has already stopped this activity: starting
    // now would boot a game the host was told is gone.
    if (stopping_) co_return;
    {
      platform::ProfileScope scope(s_LaunchDispatchStart);
      co_await Start();
    }
  }

  platform::Task<> Exit() override {
    auto keepAlive = this->weak_from_this().lock();
    stopping_ = true;
    std::exception_ptr failure;
    try {
      co_await Stop();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) platform::Log::Error("Error while trying to stop activity: " + platform::FailureMessage(failure));
    AddressablesHandler::ReleaseAll();
  }

  // Raise OnEvent with this entry point as sender; without subscribers nothing happens.
  void SendEvent(const IActivityEvent& evt) { onEvent_.Raise(*this, evt); }
  void SendCompletedEvent() { SendEvent(ActivityCompletedEvent{}); }

  // Exit has begun: a Start still running should undo what it loads instead of showing it.
  bool IsStopping() const { return stopping_; }

  // The start document as read; null for an empty document or the JSON null.
  const ActivityStartPayload<TActivityInfo>* StartActivityPayload() const {
    return _startActivityPayload ? &*_startActivityPayload : nullptr;
  }

 protected:
  virtual platform::Task<> Start() = 0;
  virtual platform::Task<> Stop() = 0;

 private:
  std::optional<ActivityStartPayload<TActivityInfo>> _startActivityPayload;
  ActivityEvent onEvent_;
  bool stopping_ = false;
};

}  // namespace Vantor::ActivityBridge
