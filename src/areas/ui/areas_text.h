#pragma once

#include <QString>

#include <string>

// How the Areas section writes names and hours, shared by its files.
namespace ht::areasText {

QString qstr(const std::string& text);
QString hoursText(double hours);

} // namespace ht::areasText
