#include "host/inspect/json_out.hpp"

#include "host/inspect/json_text.hpp"

namespace morvo::host {

void JsonOut::item() {
  if (!text_.empty() && text_.back() != '{' && text_.back() != '[' && text_.back() != ':') {
    text_ += ',';
  }
}

JsonOut& JsonOut::open(char bracket, const char* member) {
  if (member) {
    name(member);
  } else {
    item();
  }
  text_ += bracket;
  return *this;
}

JsonOut& JsonOut::close(char bracket) {
  text_ += bracket;
  return *this;
}

JsonOut& JsonOut::name(const char* member) {
  item();
  text_ += '"';
  text_ += member;
  text_ += "\":";
  return *this;
}

JsonOut& JsonOut::number(uint64_t value) {
  item();
  text_ += std::to_string(value);
  return *this;
}

JsonOut& JsonOut::integer(int64_t value) {
  item();
  text_ += std::to_string(value);
  return *this;
}

JsonOut& JsonOut::boolean(bool value) {
  item();
  text_ += value ? "true" : "false";
  return *this;
}

JsonOut& JsonOut::seconds(machine::Nanoseconds t) {
  item();
  text_ += jsonSeconds(t);
  return *this;
}

JsonOut& JsonOut::string(const std::string& text) {
  item();
  text_ += jsonString(text);
  return *this;
}

JsonOut& JsonOut::json(const std::string& text) {
  item();
  text_ += text;
  return *this;
}

JsonOut& JsonOut::null() {
  item();
  text_ += "null";
  return *this;
}

}  // namespace morvo::host
