// The update check: asks the maker's update service over HTTP whether a
// newer build of the plug-in exists and tells the user when one does.
//
// The application holds one checker while a dialog is up: the filter dialog
// (where StartUpdate runs the check on its own at the start of an interactive
// run, as often as the user's schedule allows) or the host's About box (where
// the check runs only on demand, from the update dialog's Check now button).
// An offered update pops the update dialog up; its Download button opens the
// product's download page in the browser.
//
// Everything runs on the main thread: the request is an asynchronous libsoup
// request on the GLib main loop (so its replies also arrive inside nested
// modal loops), and a main-loop timer ends a request that made no progress
// for 60 seconds.
//
// The update service's base address is TARVELLO_UPDATE_URL when set (an
// http or https address), else the maker's web site; the check asks for
// <base>checkforupdates/?v=<build>&e=<product>&p=M&pi=<installation> and the
// download page is <base>download.aspx.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/FrameworkNamespace.h"
#include "core/SimpleString.h"
#include "core/Timer.h"

TARVELLO_NS_BEGIN

class CApplication;
class CGenericDialog;
class CUpdateDialog;

// The states of a checker.
enum UpdateState {
  kUpdateNotChecked = 0,
  kUpdateFailed = 1,     // the check could not be made, or its reply not read
  kUpdateChecking = 3,
  kUpdateUpToDate = 4,   // no newer build
  kUpdateAvailable = 5,  // a newer build is offered
};

// What a checker knows: its state and the offered version (major and minor
// -1, third number and build 0 while none is offered).
struct UpdateStatus {
  int state = kUpdateNotChecked;
  int major = -1;
  int minor = -1;
  int third = 0;
  int build = 0;
};

// The folder that holds the plug-in bundle and the bundle's name without its
// extension, as file URL text; empty until StartUpdate sets them.
extern std::u16string gPlugInPath;
extern std::u16string gPlugInName;

// Appends "major.minor.third (build N)"; with `whenSet` the third number only
// when above 0 and the build only when above 0 (an offered version).
void AppendVersionText(CSimpleString& text, int major, int minor, int third, int build, bool whenSet);

class CZephyraUpdate {
 public:
  // Receives the whole body of a finished request.
  using ReplyCallback = void (*)(void* context, const char* bytes, int count);

  // Replies longer than this fail the check: a reply is a few bytes.
  static constexpr int kMaxReplyBytes = 64 * 1024;
  // Bytes asked for per read.
  static constexpr int kReadChunkBytes = 40960;

  // A checker for the dialog whose application it reads and writes; state 0,
  // nothing shown, no request.
  explicit CZephyraUpdate(CGenericDialog* owner);
  CZephyraUpdate(const CZephyraUpdate&) = delete;
  CZephyraUpdate& operator=(const CZephyraUpdate&) = delete;
  // Ends a running request (no callback arrives afterwards) and removes the
  // timer.
  virtual ~CZephyraUpdate();

  // The start of an interactive run: sets gPlugInPath and gPlugInName,
  // deletes an earlier update's "<name>.zip" and "<name>.old" beside the
  // bundle, and starts a check when the schedule ('prU1', 'prU2', 'prU3')
  // asks for one.
  virtual void StartUpdate();
  // State 3 and a request to the update service.
  virtual void StartCheck();
  // Shows the update dialog, or refreshes it when it is shown already. In
  // state 5 it first stores the hour stamp in 'prU3' and saves the
  // preferences.
  virtual void ShowUI();
  // Ends a running request (the dialog that showed the checker has closed).
  virtual void FinishUpdate();

  // Sends one GET request; the whole body goes to callback(context, ...)
  // when it has arrived. A request already running is ended first. False
  // (state 1) when no request could be made of the URL.
  bool DownloadURL(const char* url, ReplyCallback callback, void* context);
  // Interprets the reply of a check (context: the checker).
  static void UpdateCallback(void* context, const char* bytes, int count);
  // The offered version of a reply: the first run of decimal digits is the
  // build number, its first, second and third digits the major, minor and
  // third numbers. False when the reply offers none (fewer than two digits,
  // or a build beyond 32 bits). A product whose service answers otherwise
  // overrides it.
  virtual bool ReadReply(const char* bytes, int count, UpdateStatus& offer);

  const UpdateStatus& GetStatus() const { return m_status; }
  CGenericDialog* GetOwner() { return m_owner; }
  // The application whose preferences the checker uses: the owner's, or
  // the running one.
  CApplication* GetApplication();
  // The update dialog while it is shown, else null.
  CUpdateDialog* GetDialog() { return m_shown ? m_dialog.get() : nullptr; }
  bool IsShown() const { return m_shown; }
  bool IsRequestRunning() const { return m_request != nullptr; }
  // Whether the idle time-out is armed (only while a request runs).
  bool IsTimeoutArmed() const { return m_timer.IsRunning(); }
  // Requests not yet freed in this process, also ended ones whose last
  // callbacks are still to come from the main loop.
  static int GetRequestsInFlight();

  // The update service's base address, ending with "/".
  static std::string GetServiceAddress();
  // The product's download page.
  static std::string GetDownloadPage();
  // The address a check asks.
  static std::string GetCheckAddress();
  // A stable identifier of this installation (user, machine and product),
  // of letters, digits and "-" only; it tells nothing about them.
  static std::string GetInstallationID();
  // Whole hours since 1 January 2001, 00:00 UTC.
  static int GetHourStamp();
  // The idle time-out in milliseconds (60 seconds; tests shorten it).
  static int GetIdleTimeout();
  static void SetIdleTimeout(int milliseconds);

 private:
  struct Request;
  class CTimeoutTimer final : public CTimer {
   public:
    explicit CTimeoutTimer(CZephyraUpdate* update) : m_update(update) {}
    void OnTimer() override;

   private:
    CZephyraUpdate* m_update;
  };

  // The request's GLib callbacks.
  static void OnRequestSent(void* source, void* result, void* data);
  static void OnBytesRead(void* source, void* result, void* data);
  void ReadNextChunk();
  // The request made no progress for the idle time-out.
  void NetworkTimeoutTimerCallback();
  // Ends the running request: disarms the timer, cancels what is in flight
  // and frees the received bytes. Nothing when none runs.
  void TerminateDownload();
  // Ends the running request as a failed check (state 1).
  void FailRequest();
  void ArmTimeout();
  void SetState(int state);
  // Refreshes the update dialog when it is shown.
  void RefreshShownDialog();

  std::shared_ptr<Request> m_request;
  ReplyCallback m_callback = nullptr;
  void* m_context = nullptr;
  CTimeoutTimer m_timer;
  CGenericDialog* m_owner;
  std::unique_ptr<CUpdateDialog> m_dialog;
  bool m_shown = false;
  UpdateStatus m_status;
};

TARVELLO_NS_END
