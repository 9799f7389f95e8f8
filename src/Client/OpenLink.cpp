/*
 * Passes the address given by the button straight to engine::Application::OpenURL.
 */
#include "Client/OpenLink.h"

#include "engine/Application.h"

void OpenLink::Open(const std::string& url) { engine::Application::OpenURL(url); }
