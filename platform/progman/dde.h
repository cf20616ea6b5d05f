#pragma once
// A DDE conversation as the programs use it: a client sets a service and a
// topic, opens the link (the server may have to be started first), requests
// items as text and sends execute commands that it does not wait for.
//
// A server is an application that may be installed or not and running or
// not. There is one server per conversation here: the programs talk to
// nothing but Program Manager.

#include <optional>
#include <string>

namespace progman {

class DdeServer {
 public:
  virtual ~DdeServer() = default;
  // The service name it answers to; compared without regard to case.
  virtual std::string serviceName() const = 0;
  virtual bool hasTopic(const std::string& topic) const = 0;
  // Whether it answers now.
  virtual bool running() const = 0;
  // Starts the application named (minimised, without activation). Nothing
  // happens when the name is not this application's or it is not installed.
  virtual void startApplication(const std::string& applicationName) = 0;
  // The text of an item, or nothing when the server has no such item.
  virtual std::optional<std::string> request(const std::string& topic, const std::string& item) = 0;
  // Carries out a command text (up to its first NUL). Failures are the
  // server's own business: the client is not told.
  virtual void execute(const std::string& topic, const std::string& command) = 0;
};

// The client component (TDdeClientConv). server may be null: nothing ever
// answers then.
class TDdeClientConv {
 public:
  explicit TDdeClientConv(DdeServer* server) : server_(server) {}

  // Sets service and topic; first closes any open conversation.
  bool SetLink(const std::string& service, const std::string& topic);
  const std::string& DdeService() const { return service_; }
  const std::string& DdeTopic() const { return topic_; }
  // The program started when no server answers the service.
  const std::string& ServiceApplication() const { return serviceApplication_; }
  void setServiceApplication(const std::string& name) { serviceApplication_ = name; }

  // Opens the conversation: when no server answers the service and topic,
  // starts the service application and tries once more. True when open.
  bool OpenLink();
  bool isOpen() const { return open_; }
  // The item's text, or empty when the conversation is not open or the
  // server has no such item.
  std::string RequestData(const std::string& item);
  // Sends a command text, NUL-terminated, as an execute transaction that is
  // not waited for; false when the conversation is not open. The server's
  // verdict on the command is not known to the client.
  bool ExecuteMacro(const std::string& command, bool waitFlg = false);
  void CloseLink();

 private:
  bool answers() const;

  DdeServer* server_;
  std::string service_;
  std::string topic_;
  std::string serviceApplication_;
  bool open_ = false;
};

}  // namespace progman
