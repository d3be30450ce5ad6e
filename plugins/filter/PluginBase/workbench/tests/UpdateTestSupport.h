// Test support for the update check: a real HTTP server on 127.0.0.1 inside
// the test process (it answers on the same main loop the check runs on), a
// port that accepts connections and never answers, a port that refuses
// them, and an application whose preferences hold the update schedule.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/tests/UITestSupport.h"
#include "ui/GenericDialog.h"
#include "workbench/UpdateCheck.h"

namespace updatetest {

TARVELLO_USING_NS

// What the server answers on /checkforupdates/.
struct ServerAnswer {
  int status = 200;
  std::string body;
  // A redirect there (status 302) instead of a body.
  std::string redirectTo;
};
inline ServerAnswer Answer(int status, std::string body, std::string redirectTo = std::string()) {
  return ServerAnswer{status, std::move(body), std::move(redirectTo)};
}

// An HTTP server on the loopback. /checkforupdates/ answers as told; every
// other path answers "5034" (the target of redirects).
class CTestUpdateServer {
 public:
  CTestUpdateServer() : m_server(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(m_server, nullptr, &CTestUpdateServer::Handle, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << "the test server could not listen: " << (error ? error->message : "?");
      if (error) g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(m_server);
    if (uris) m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~CTestUpdateServer() {
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
  }
  CTestUpdateServer(const CTestUpdateServer&) = delete;
  CTestUpdateServer& operator=(const CTestUpdateServer&) = delete;

  std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

  ServerAnswer answer;
  // Each request: method, path and query.
  struct Hit {
    std::string method, path, query;
  };
  std::vector<Hit> hits;
  int CheckHits() const {
    int n = 0;
    for (const Hit& h : hits) n += h.path == "/checkforupdates/";
    return n;
  }

 private:
  static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<CTestUpdateServer*>(data);
    GUri* uri = soup_server_message_get_uri(message);
    const char* query = g_uri_get_query(uri);
    self->hits.push_back({soup_server_message_get_method(message), path, query ? query : ""});
    if (std::string(path) != "/checkforupdates/") {
      Reply(message, 200, "5034");
      return;
    }
    if (!self->answer.redirectTo.empty()) {
      soup_server_message_set_redirect(message, 302, self->answer.redirectTo.c_str());
      return;
    }
    Reply(message, self->answer.status, self->answer.body);
  }
  static void Reply(SoupServerMessage* message, int status, const std::string& body) {
    soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(), body.size());
  }

  SoupServer* m_server;
  int m_port = 0;
};

// A loopback port that takes connections (the system queues them) and never
// reads or answers.
class CSilentPort {
 public:
  CSilentPort() {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no silent port";
      return;
    }
    m_port = ntohs(address.sin_port);
  }
  ~CSilentPort() {
    if (m_socket >= 0) ::close(m_socket);
  }
  CSilentPort(const CSilentPort&) = delete;
  CSilentPort& operator=(const CSilentPort&) = delete;
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

 private:
  int m_socket = -1;
  int m_port = 0;
};

// A loopback port nothing listens on: a port the system gave a socket that
// is closed again.
inline std::string RefusingAddress() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(s);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

// Steps run one after another from the main loop while dialogs open and
// close: each waits for its condition, then acts. A step is done before its
// action runs, so an action that opens a modal dialog (and runs its loop)
// lets the next step act inside that dialog. A watchdog cancels every open
// dialog when the script is stuck.
class CDialogScript {
 public:
  explicit CDialogScript(int watchdogMs = 20000) : m_watchdogMs(watchdogMs) {}
  ~CDialogScript() {
    if (m_tick) g_source_remove(m_tick);
  }
  CDialogScript(const CDialogScript&) = delete;
  CDialogScript& operator=(const CDialogScript&) = delete;

  CDialogScript& Then(std::function<bool()> ready, std::function<void()> act) {
    m_steps.push_back({std::move(ready), std::move(act)});
    return *this;
  }
  void Start() {
    m_deadline = g_get_monotonic_time() + static_cast<gint64>(m_watchdogMs) * 1000;
    m_tick = g_timeout_add(10, &CDialogScript::Tick, this);
  }
  bool Finished() const { return m_next == m_steps.size(); }

 private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  static gboolean Tick(gpointer data) {
    auto* self = static_cast<CDialogScript*>(data);
    if (g_get_monotonic_time() > self->m_deadline) {
      ADD_FAILURE() << "the dialog script was stuck at step " << self->m_next;
      self->m_tick = 0;
      const std::vector<CGenericDialog*> open = CGenericDialog::all_dialogs;
      for (CGenericDialog* dialog : open)
        if (CGenericDialog::IsValidDialog(dialog) && dialog->GetWindowHandle()) dialog->CloseDialog(2);
      return G_SOURCE_REMOVE;
    }
    if (self->Finished() || !self->m_steps[self->m_next].ready()) return G_SOURCE_CONTINUE;
    auto* act = new std::function<void()>(self->m_steps[self->m_next].act);
    ++self->m_next;
    g_idle_add(
        [](gpointer f) -> gboolean {
          auto* action = static_cast<std::function<void()>*>(f);
          (*action)();
          delete action;
          return G_SOURCE_REMOVE;
        },
        act);
    return G_SOURCE_CONTINUE;
  }

  std::vector<Step> m_steps;
  size_t m_next = 0;
  guint m_tick = 0;
  int m_watchdogMs;
  gint64 m_deadline = 0;
};

// The innermost modal dialog when it is a T whose window is on screen, kept
// out of the real pointer's reach; else null.
template <class T>
T* TopDialog() {
  auto* top = dynamic_cast<T*>(CGenericDialog::GetTopModalDialog());
  if (!top || !top->GetWindowHandle() || !gtk_widget_get_mapped(GTK_WIDGET(top->GetWindowHandle()))) return nullptr;
  uitest::IsolateFromThePointer(GTK_WIDGET(top->GetWindowHandle()));
  return top;
}

// A click in the middle of a button, as the windowing system delivers it.
inline void ClickButton(CGenericControl* button) {
  ASSERT_NE(button, nullptr);
  CDRect r = *button->GetRect();
  uitest::SendClick(GTK_WIDGET(button->GetControlHandle()), (r.right - r.left) / 2, (r.bottom - r.top) / 2);
}

inline bool IsOnScreen(CGenericDialog* dialog) {
  return CGenericDialog::IsValidDialog(dialog) && dialog->GetWindowHandle() &&
         gtk_widget_get_mapped(GTK_WIDGET(dialog->GetWindowHandle()));
}

// The clock the hour stamps are taken from, settable by the test.
inline uint64_t& TestMillisecs() {
  static uint64_t now = 0;
  return now;
}
inline uint64_t ReadTestClock() { return TestMillisecs(); }

// An application whose preferences declare the update schedule, with its
// settings in the test's own data folder, and a dialog the checkers belong
// to.
class UpdateTest : public core_test::SettingsTest {
 protected:
  // The hour stamp the test clock stands at.
  static constexpr int kNow = 227650;

  void SetUp() override {
    SettingsTest::SetUp();
    g_setenv("no_proxy", "127.0.0.1,localhost", TRUE);
    TestMillisecs() = static_cast<uint64_t>(kNow) * 3600 * 1000 + 1234;
    SetMillisecsSource(&ReadTestClock);
    CZephyraUpdate::SetIdleTimeout(60 * 1000);
    app.DeclarePreference('prU1', 1);
    DeclareWide('prU2', 0);
    DeclareWide('prU3', 0);
    app.DeclarePreference('prTm', 0);
    owner.SetDialogApplication(&app);
    if (const char* harness = g_getenv("TARVELLO_UPDATE_URL")) m_harnessAddress = harness;
    g_setenv("TARVELLO_UPDATE_URL", server.Address().c_str(), TRUE);
  }
  void TearDown() override {
    SetMillisecsSource(nullptr);
    // The address the test harness gives every test (a loopback port), so
    // that no later test of this process asks the real service.
    if (m_harnessAddress.empty())
      g_unsetenv("TARVELLO_UPDATE_URL");
    else
      g_setenv("TARVELLO_UPDATE_URL", m_harnessAddress.c_str(), TRUE);
    // What the checkers left in flight lets go of them.
    uitest::Flush();
  }
  // A preference with the range of the product tables.
  void DeclareWide(long key, int value) {
    CValue v = FakeApplication::MakeValue(key, 0, 2147483647, value);
    app.AddPrefParam(v);
  }
  int Pref(long key) { return app.GetPreferences()->GetPrefParam(key, -1); }
  void SetPref(long key, int value) { app.GetPreferences()->SetPrefParam(key, value); }
  // The preference as the saved Preferences.xml holds it (-1: none saved).
  int SavedPref(long key) {
    FakeApplication reader;
    CValue v = FakeApplication::MakeValue(key, -1, 2147483647, -1);
    reader.AddPrefParam(v);
    if (!core_test::PathExists(SettingsFolder() + "/Preferences.xml")) return -1;
    reader.LoadPreferences();
    return reader.GetPreferences()->GetPrefParam(key, -1);
  }

  // Runs the main loop until the check has ended (generously: the machine
  // may be busy).
  static bool WaitForTheCheck(CZephyraUpdate& update, int timeoutMs = 20000) {
    return uitest::RunUntil([&] { return update.GetStatus().state != kUpdateChecking; }, timeoutMs);
  }

  CTestUpdateServer server;
  FakeApplication app;
  uitest::CTestDialog owner;

 private:
  std::string m_harnessAddress;
};

}  // namespace updatetest
