#!/usr/bin/env bash
# Desktop tests: the real host under Xvfb + openbox on a private session bus.
echo "desktop: no tests yet"
