"""Test support of the secure store reference."""
