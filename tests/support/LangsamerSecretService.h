#pragma once
// A stand-in Secret Service on a test's private session bus that answers
// every call only after `verzoegerung`, and then with an error, as a locked
// keyring does while its unlock prompt waits. It owns
// "org.freedesktop.secrets" from its construction to its end; the calls are
// held and answered on a thread of its own.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMessage GDBusMessage;

namespace zelvarin::test {

class LangsamerSecretService {
 public:
  LangsamerSecretService(const std::string& busAdresse, std::chrono::milliseconds verzoegerung);
  ~LangsamerSecretService();
  LangsamerSecretService(const LangsamerSecretService&) = delete;
  LangsamerSecretService& operator=(const LangsamerSecretService&) = delete;

  // The name is owned: the program sees a keyring.
  bool bereit() const { return bereit_; }
  // Calls received so far.
  int anfragen();

 private:
  struct Offen {
    GDBusMessage* anfrage;
    std::chrono::steady_clock::time_point faellig;
  };
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* nachricht, int eingehend, void* selbst);
  void antworten();

  std::chrono::milliseconds verzoegerung_;
  GDBusConnection* bus_ = nullptr;
  unsigned filter_ = 0;
  bool bereit_ = false;
  std::mutex m_;
  std::condition_variable neu_;
  std::deque<Offen> offen_;
  int anfragen_ = 0;
  bool ende_ = false;
  std::thread antworter_;
};

}  // namespace zelvarin::test
