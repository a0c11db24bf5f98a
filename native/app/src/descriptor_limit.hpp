#pragma once

namespace kestrolune::app {

// Raises the soft limit of open files to the hard limit, so that connections another local
// user opens to the app's listeners do not leave the app without descriptors for its own
// files and requests. Failure leaves the limit as it was.
void raise_descriptor_limit();

}  // namespace kestrolune::app
