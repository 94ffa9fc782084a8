#pragma once
// Requests for the host's general services: progress, the abort test, memory
// handles, plug-in resources, document properties and colour services.

namespace Vorla::Thunk {

void registerHostServiceRequests();

} // namespace Vorla::Thunk
