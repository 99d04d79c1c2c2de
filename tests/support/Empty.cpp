// Keeps test_support a real library while it has no helpers of its own.
