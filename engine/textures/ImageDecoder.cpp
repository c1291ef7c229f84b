#include "engine/textures/ImageDecoder.h"

#include "engine/textures/ImageReaders.h"

namespace Engine
{
std::string ImageSizeReason(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return "damaged: the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return "too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels (the limit is " +
           std::to_string(kMaxImageSide) + " pixels a side and " + std::to_string(kMaxImageBytes >> 20) +
           " MiB of pixels)";
}

std::string DamagedAt(size_t offset, const char* what)
{
    return "damaged at byte " + std::to_string(offset) + ": " + what;
}

bool DecodeImage(const uint8_t* data, size_t size, SDecodedImage& out, std::string* why)
{
    out = SDecodedImage();
    // The readers are offered the bytes in a fixed order (TGA, JPEG, PNG, BMP)
    // and the first that takes them wins, whatever the file is called. TGA has
    // no signature, so its refusal only counts when no later reader knows the
    // bytes either.
    typedef EImageRead (*FReader)(const uint8_t*, size_t, SDecodedImage&, std::string&);
    static const FReader kReaders[] = {ReadTga, ReadJpeg, ReadPng, ReadBmp};
    std::string reason, firstReason;
    for (FReader reader : kReaders)
    {
        reason.clear();
        EImageRead result = data ? reader(data, size, out, reason) : IMAGE_READ_NOT_MINE;
        if (result == IMAGE_READ_OK) return true;
        out = SDecodedImage();
        if (result == IMAGE_READ_REFUSED)
        {
            if (reader != ReadTga)
            {
                firstReason = reason;
                break;
            }
            if (firstReason.empty()) firstReason = "refused as a TGA image: " + reason;
        }
    }
    if (why) *why = firstReason.empty() ? "not a TGA, JPEG, PNG or BMP image" : firstReason;
    return false;
}
} // namespace Engine
