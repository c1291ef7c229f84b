/*
 * Turns a loaded wave file into a sound-effect buffer: ReadWave validates the header, a new
 * CSoundBuffer takes the samples, and Unload drops the buffer before the base class releases the
 * file.
 */
#include "audio/SoundFX.h"

#include "audio/WaveFile.h"

namespace Audio
{
CSoundFX::~CSoundFX()
{
    CSoundFX::Unload();
}

void CSoundFX::Unload()
{
    m_buffer.reset(); // before the file data it points into
    IManagedAudioResource::Unload();
}

std::string CSoundFX::GetFilePath(std::string_view name) const
{
    // Shorter names give an empty path; otherwise "door.snd" becomes "door.wav".
    if (name.size() < 3) return std::string();
    std::string path(name.substr(0, name.size() - 3));
    return path + "wav";
}

bool CSoundFX::ParseBody()
{
    SWaveInfo info;
    if (ReadWave(GetData(), GetDataSize(), &info) != WAVE_OK) return false;
    m_buffer = std::make_unique<CSoundBuffer>(m_audioManager);
    return m_buffer->Create(info.format, info.frames, info.rate, info.samples, info.dataSize);
}
} // namespace Audio
