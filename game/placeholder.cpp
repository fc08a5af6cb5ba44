// The game library has no classes yet.
