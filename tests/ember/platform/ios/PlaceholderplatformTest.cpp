// Replaced by this folder's tests.
