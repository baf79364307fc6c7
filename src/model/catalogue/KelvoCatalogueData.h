// The embedded catalogue files, as the build writes them
// (embed_catalogue.cmake): folder, kind and the file's bytes.
#pragma once

#include <cstddef>

namespace kelvo {

struct CatalogueFileData {
    const char* folder;
    const char* kind;
    const unsigned char* bytes;
    std::size_t size;
};

extern const CatalogueFileData kCatalogueFiles[];
extern const std::size_t kCatalogueFileCount;

}  // namespace kelvo
