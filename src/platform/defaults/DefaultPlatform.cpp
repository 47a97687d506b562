// Placeholder until the default platform bundle is written.
