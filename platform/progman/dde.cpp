/*
 * Keeps a conversation as a flag over the server pointer: OpenLink() sets it once the server
 * answers, and requests and commands get through only while it is set.
 */
#include "platform/progman/dde.h"

#include "platform/dos/dos_path.h"

namespace progman {

bool TDdeClientConv::SetLink(const std::string& service, const std::string& topic) {
  CloseLink();
  service_ = service;
  topic_ = topic;
  return true;
}

bool TDdeClientConv::answers() const {
  return server_ && server_->running() &&
         dos::upperCase(server_->serviceName()) == dos::upperCase(service_) && server_->hasTopic(topic_);
}

bool TDdeClientConv::OpenLink() {
  if (open_) return true;
  // The start reports no result, so answers() is asked again below.
  if (!answers() && server_ && !serviceApplication_.empty()) server_->startApplication(serviceApplication_);
  open_ = answers();
  return open_;
}

std::string TDdeClientConv::RequestData(const std::string& item) {
  // open_ becomes true only through answers(), which needs a server, so server_ is not null past
  // this check.
  if (!open_) return {};
  return server_->request(topic_, item).value_or("");
}

bool TDdeClientConv::ExecuteMacro(const std::string& command, bool /*waitFlg*/) {
  if (!open_) return false;
  server_->execute(topic_, command.substr(0, command.find('\0')));
  return true;
}

void TDdeClientConv::CloseLink() { open_ = false; }

}  // namespace progman
