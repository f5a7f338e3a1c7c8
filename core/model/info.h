#pragma once

#include <cstdint>
#include <string>

namespace tv {

// Naming and versioning of the family. Member order is the order of the
// array form: `upm` comes last, after the two version numbers.
struct Info {
  std::string family = "Sans titre";
  std::string designer;
  std::string designer_url;
  std::string manufacturer;
  std::string manufacturer_url;
  std::string copyright;
  std::string license;
  std::string license_url;
  std::string description;
  std::string vendor_id = "NONE";
  std::uint16_t version_major = 1;
  std::uint16_t version_minor = 0;
  std::uint16_t upm = 1000;

  bool operator==(const Info&) const = default;
};

}  // namespace tv
