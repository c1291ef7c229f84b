/*
 * Holds the installed input service in one file-local pointer.
 */
#include "core/input/InputService.h"

namespace
{
IInputService* g_inputService = nullptr;
}

IInputService* IInputService::Get()
{
    return g_inputService;
}

void IInputService::Install(IInputService* service)
{
    g_inputService = service;
}
