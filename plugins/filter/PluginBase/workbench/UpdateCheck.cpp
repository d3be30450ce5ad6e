#include "workbench/UpdateCheck.h"

#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Application.h"
#include "core/Clock.h"
#include "core/FileSystem.h"
#include "core/PluginMain.h"
#include "core/Preferences.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "ui/ApplicationLink.h"
#include "ui/GenericDialog.h"
#include "ui/Translator.h"
#include "workbench/UpdateDialog.h"

TARVELLO_NS_BEGIN

std::u16string gPlugInPath;
std::u16string gPlugInName;

namespace {

constexpr long kAutoCheckKey = 'prU1';
constexpr long kScheduleKey = 'prU2';
constexpr long kLastOfferKey = 'prU3';
constexpr int kWeekHours = 168;
constexpr int kMonthHours = 720;

// The maker's web site: the update service and the download page.
constexpr const char* kMakerSite = "https://www.tarvello.com/";
// The platform letter the service knows this build by.
constexpr const char* kPlatformLetter = "M";

int gIdleTimeoutMs = 60 * 1000;

// Only http and https addresses with a host are asked.
bool IsWebAddress(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  return scheme && host && *host && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
}

// The address as a URL: every percent escape undone, then escaped again
// (UTF-8 bytes and characters a URL may not hold), so an address given with
// or without escapes names the same resource. Null when it is no web address.
GUri* MakeWebURL(const char* text) {
  if (!text || !*text) return nullptr;
  gchar* plain = g_uri_unescape_string(text, nullptr);
  if (!plain) return nullptr;
  gchar* escaped = g_uri_escape_string(plain, "!$&'()*+,;=:@/?#[]~", FALSE);
  g_free(plain);
  GUri* uri = g_uri_parse(escaped, G_URI_FLAGS_ENCODED, nullptr);
  g_free(escaped);
  if (uri && !IsWebAddress(uri)) {
    g_uri_unref(uri);
    uri = nullptr;
  }
  return uri;
}

// The letters, digits and "-" of a text: nothing else goes into a query.
std::string QuerySafe(const std::string& text) {
  std::string out;
  for (char c : text)
    if (g_ascii_isalnum(c) || c == '-') out += c;
  return out;
}

}  // namespace

void AppendVersionText(CSimpleString& text, int major, int minor, int third, int build, bool whenSet) {
  text.AppendNumber(major);
  text.Append(L".");
  text.AppendNumber(minor);
  if (!whenSet || third > 0) {
    text.Append(L".");
    text.AppendNumber(third);
  }
  if (!whenSet || build > 0) {
    text.Append(TRANSLATOR::_build);
    text.AppendNumber(build);
    text.Append(L")");
  }
}

namespace {
int gRequestsInFlight = 0;
}  // namespace

// One GET request in flight. Its GLib callbacks each hold a reference, so it
// outlives the checker's interest in it: once ended (owner null) the
// callbacks that still arrive only let go of it.
struct CZephyraUpdate::Request {
  Request() { ++gRequestsInFlight; }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  CZephyraUpdate* owner = nullptr;
  SoupSession* session = nullptr;
  SoupMessage* message = nullptr;
  GInputStream* stream = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  std::string body;

  ~Request() {
    if (stream) g_object_unref(stream);
    if (message) g_object_unref(message);
    if (session) g_object_unref(session);
    g_object_unref(cancellable);
    --gRequestsInFlight;
  }
};

int CZephyraUpdate::GetRequestsInFlight() { return gRequestsInFlight; }

void CZephyraUpdate::CTimeoutTimer::OnTimer() {
  StopTimer();  // it fires once per arming
  m_update->NetworkTimeoutTimerCallback();
}

CZephyraUpdate::CZephyraUpdate(CGenericDialog* owner) : m_timer(this), m_owner(owner) {}

CZephyraUpdate::~CZephyraUpdate() {
  TerminateDownload();
  m_timer.StopTimer();
}

CApplication* CZephyraUpdate::GetApplication() {
  CApplication* application = m_owner ? m_owner->GetDialogApplication() : nullptr;
  return application ? application : UIRunningApplication();
}

int CZephyraUpdate::GetIdleTimeout() { return gIdleTimeoutMs; }

void CZephyraUpdate::SetIdleTimeout(int milliseconds) { gIdleTimeoutMs = milliseconds > 0 ? milliseconds : 1; }

int CZephyraUpdate::GetHourStamp() { return static_cast<int>(GetMillisecs() / (3600 * 1000ull)); }

std::string CZephyraUpdate::GetServiceAddress() {
  std::string base = kMakerSite;
  if (const char* setting = std::getenv("TARVELLO_UPDATE_URL"); setting && *setting) base = setting;
  if (base.back() != '/') base += '/';
  return base;
}

std::string CZephyraUpdate::GetDownloadPage() { return GetServiceAddress() + "download.aspx"; }

std::string CZephyraUpdate::GetInstallationID() {
  // The machine's identifier is not sent as it is: a keyed hash of it, the
  // user and the product stays the same for this installation and tells the
  // service nothing else.
  std::string machine;
  gchar* contents = nullptr;
  if (g_file_get_contents("/etc/machine-id", &contents, nullptr, nullptr)) {
    machine = g_strstrip(contents);
    g_free(contents);
  }
  if (machine.empty()) machine = g_get_host_name();
  const std::string product = ZephyraPrefName ? WideToUtf8(ZephyraPrefName) : std::string();
  const std::string text = machine + "\n" + std::to_string(getuid()) + "\n" + product;
  static const char kKey[] = "Tarvello installation of a plug-in";
  gchar* digest = g_compute_hmac_for_string(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(kKey), sizeof kKey - 1,
                                            text.c_str(), -1);
  std::string id = digest ? std::string(digest, 32) : std::string("unknown");
  g_free(digest);
  return QuerySafe(id);
}

std::string CZephyraUpdate::GetCheckAddress() {
  const ProductRelease& release = GetProductRelease();
  char query[256];
  std::snprintf(query, sizeof query, "checkforupdates/?v=%d&e=%d&p=%s&pi=%s", release.build, release.productNumber,
                kPlatformLetter, QuerySafe(GetInstallationID()).c_str());
  return GetServiceAddress() + query;
}

void CZephyraUpdate::StartUpdate() {
  // The bundle's folder and name, from its file URL.
  gPlugInPath.clear();
  gPlugInName.clear();
  std::u16string url;
  if (FSRef2String(&gPlugInFSRef, url) && !url.empty()) {
    if (url.size() > 1 && url.back() == u'/') url.pop_back();
    const size_t slash = url.rfind(u'/');
    if (slash == std::u16string::npos) {
      gPlugInPath = url;
    } else {
      gPlugInName = url.substr(slash + 1);
      const size_t dot = gPlugInName.rfind(u'.');
      if (dot != std::u16string::npos) gPlugInName.resize(dot);
      gPlugInPath = url.substr(0, slash);
    }
  }
  // What an earlier update left beside the bundle. Without a name the
  // targets would be ".zip" and ".old" of whatever folder that is: nothing
  // is deleted then. The deletes never follow links.
  if (!gPlugInName.empty() && !gPlugInPath.empty()) {
    DeleteFile(gPlugInPath + u"/" + gPlugInName + _t(".zip"));
    DeleteDir(gPlugInPath + u"/" + gPlugInName + _t(".old/"));
  }

  CApplication* application = GetApplication();
  if (!application) return;
  CPreferences* preferences = application->GetPreferences();
  if (preferences->GetPrefParam(kAutoCheckKey, 0) == 0) return;
  const int schedule = preferences->GetPrefParam(kScheduleKey, 0);
  if (schedule != 0) {
    const int since = GetHourStamp() - preferences->GetPrefParam(kLastOfferKey, 0);
    if (schedule == 1 && since < kWeekHours) return;
    if (schedule == 2 && since < kMonthHours) return;
    if (schedule != 1 && schedule != 2) return;
  }
  StartCheck();
}

void CZephyraUpdate::StartCheck() {
  SetState(kUpdateChecking);
  RefreshShownDialog();
  DownloadURL(GetCheckAddress().c_str(), &CZephyraUpdate::UpdateCallback, this);
}

bool CZephyraUpdate::DownloadURL(const char* url, ReplyCallback callback, void* context) {
  TerminateDownload();
  m_callback = callback;
  m_context = context;

  GUri* uri = MakeWebURL(url);
  SoupMessage* message = uri ? soup_message_new_from_uri(SOUP_METHOD_GET, uri) : nullptr;
  if (uri) g_uri_unref(uri);
  if (!message) {
    SetState(kUpdateFailed);
    RefreshShownDialog();
    return false;
  }
  auto request = std::make_shared<Request>();
  request->owner = this;
  request->message = message;
  // Redirects are followed; the idle time-out is ours.
  request->session = soup_session_new();
  m_request = request;
  ArmTimeout();
  soup_session_send_async(request->session, message, G_PRIORITY_DEFAULT, request->cancellable,
                          reinterpret_cast<GAsyncReadyCallback>(&CZephyraUpdate::OnRequestSent),
                          new std::shared_ptr<Request>(request));
  return true;
}

void CZephyraUpdate::OnRequestSent(void* source, void* result, void* data) {
  std::unique_ptr<std::shared_ptr<Request>> hold(static_cast<std::shared_ptr<Request>*>(data));
  Request& request = **hold;
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), G_ASYNC_RESULT(result), &error);
  if (error) g_error_free(error);
  CZephyraUpdate* self = request.owner;
  if (!self) {
    if (stream) g_object_unref(stream);
    return;
  }
  if (!stream) {
    self->FailRequest();
    return;
  }
  request.stream = stream;
  // Only the body of a successful final answer is a reply: an error page
  // (a server that is down, a proxy's page) is a failed check.
  if (!SOUP_STATUS_IS_SUCCESSFUL(soup_message_get_status(request.message))) {
    self->FailRequest();
    return;
  }
  self->ArmTimeout();
  self->ReadNextChunk();
}

void CZephyraUpdate::ReadNextChunk() {
  if (!m_request || !m_request->stream) return;
  g_input_stream_read_bytes_async(m_request->stream, kReadChunkBytes, G_PRIORITY_DEFAULT, m_request->cancellable,
                                  reinterpret_cast<GAsyncReadyCallback>(&CZephyraUpdate::OnBytesRead),
                                  new std::shared_ptr<Request>(m_request));
}

void CZephyraUpdate::OnBytesRead(void* source, void* result, void* data) {
  std::unique_ptr<std::shared_ptr<Request>> hold(static_cast<std::shared_ptr<Request>*>(data));
  Request& request = **hold;
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), G_ASYNC_RESULT(result), &error);
  if (error) g_error_free(error);
  CZephyraUpdate* self = request.owner;
  if (!self) {
    if (bytes) g_bytes_unref(bytes);
    return;
  }
  if (!bytes) {
    self->FailRequest();
    return;
  }
  gsize count = 0;
  const char* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &count));
  if (count == 0) {
    // The end. The request is over before the reply is looked at: the reply
    // may open the update dialog, and no time-out or second end may reach
    // the checker meanwhile.
    g_bytes_unref(bytes);
    const std::string body = std::move(request.body);
    ReplyCallback callback = self->m_callback;
    void* context = self->m_context;
    self->TerminateDownload();
    if (callback) callback(context, body.data(), static_cast<int>(body.size()));
    return;
  }
  if (request.body.size() + count > static_cast<size_t>(kMaxReplyBytes)) {
    g_bytes_unref(bytes);
    self->FailRequest();
    return;
  }
  request.body.append(chunk, count);
  g_bytes_unref(bytes);
  self->RefreshShownDialog();
  self->ArmTimeout();
  self->ReadNextChunk();
}

void CZephyraUpdate::ArmTimeout() {
  m_timer.StopTimer();
  m_timer.StartTimer(gIdleTimeoutMs);
}

void CZephyraUpdate::TerminateDownload() {
  m_timer.StopTimer();
  if (!m_request) return;
  std::shared_ptr<Request> request = std::move(m_request);
  request->owner = nullptr;
  request->body.clear();
  request->body.shrink_to_fit();
  // What is in flight ends with the cancellation; the connection is closed
  // at once rather than read to its end.
  g_cancellable_cancel(request->cancellable);
  if (request->session) soup_session_abort(request->session);
}

void CZephyraUpdate::FailRequest() {
  TerminateDownload();
  SetState(kUpdateFailed);
  RefreshShownDialog();
}

void CZephyraUpdate::NetworkTimeoutTimerCallback() {
  if (m_request) FailRequest();
}

void CZephyraUpdate::FinishUpdate() { TerminateDownload(); }

void CZephyraUpdate::SetState(int state) { m_status.state = state; }

void CZephyraUpdate::RefreshShownDialog() {
  if (CUpdateDialog* dialog = GetDialog()) dialog->Refresh(m_status);
}

bool CZephyraUpdate::ReadReply(const char* bytes, int count, UpdateStatus& offer) {
  if (!bytes || count <= 0) return false;
  int i = 0;
  while (i < count && !(bytes[i] >= '0' && bytes[i] <= '9')) ++i;
  // The first run of digits, up to 32 of them, is the offered build.
  std::string digits;
  for (; i < count && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
    if (digits.size() < 32) digits += bytes[i];
  if (digits.size() < 2) return false;
  // A build beyond 32 bits is no build this service offers.
  uint64_t build = 0;
  for (char c : digits) {
    build = build * 10 + static_cast<uint64_t>(c - '0');
    if (build > INT32_MAX) return false;
  }
  offer.build = static_cast<int>(build);
  offer.major = digits[0] - '0';
  offer.minor = digits[1] - '0';
  offer.third = digits.size() >= 3 ? digits[2] - '0' : 0;
  return true;
}

void CZephyraUpdate::UpdateCallback(void* context, const char* bytes, int count) {
  auto* self = static_cast<CZephyraUpdate*>(context);
  if (!self) return;
  UpdateStatus& status = self->m_status;
  status.major = status.minor = -1;
  status.third = status.build = 0;
  UpdateStatus offer = status;
  if (count < 0 || !self->ReadReply(bytes, count, offer)) {
    self->SetState(kUpdateFailed);
  } else {
    status.major = offer.major;
    status.minor = offer.minor;
    status.third = offer.third;
    status.build = offer.build;
    const ProductRelease& own = GetProductRelease();
    const bool same = offer.major == own.major && offer.minor == own.minor && offer.third == own.third &&
                      offer.build == own.build;
    if (offer.build >= own.build && !same) {
      self->SetState(kUpdateAvailable);
      self->ShowUI();
      return;
    }
    self->SetState(kUpdateUpToDate);
  }
  self->RefreshShownDialog();
}

void CZephyraUpdate::ShowUI() {
  CApplication* application = GetApplication();
  if (m_status.state == kUpdateAvailable && application) {
    application->GetPreferences()->SetPrefParam(kLastOfferKey, GetHourStamp());
    if (!application->SavePreferences()) application->ReportUnsavedSettings("preferences");
  }
  if (m_shown) {
    RefreshShownDialog();
    return;
  }
  // A dialog of its own for every showing: a dialog builds its controls
  // once per modal run.
  m_dialog = std::make_unique<CUpdateDialog>(nullptr);
  m_dialog->SetDialogApplication(application);
  m_dialog->SetUpdate(this);
  m_dialog->SetStatus(m_status);
  m_shown = true;
  m_dialog->DoModal(nullptr, TRANSLATOR::_Update, false);
  m_shown = false;
  m_dialog.reset();
}

TARVELLO_NS_END
