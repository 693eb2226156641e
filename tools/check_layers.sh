#!/usr/bin/env bash
# check_layers.sh [SRC]: every #include of the tree's own headers goes down
# the layers or stays within its own; one line "FILE:LINE: ..." for each that
# goes up or sideways, and status 1 if there is any.
#
#   base     <- host <- pc <- modules (app, toolkit, fm, sb, input)
#   base     <- report
#   main.cpp may use them all.
set -u
src=${1:-$(dirname "$0")/../src}

cd "$src" || exit 2
find . \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort |
  xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk -v src="$src" -v files="$(find . \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | tr '\n' ' ')" '
    BEGIN {
      split("base host pc app toolkit fm sb input report", f, " ")
      for (i in f) layer[f[i]] = f[i]
      layer["app"] = layer["toolkit"] = layer["fm"] = layer["sb"] = layer["input"] = "modules"
      # What each layer may include, itself first.
      may["base"] = "base"
      may["host"] = "host base"
      may["pc"] = "pc host base"
      may["modules"] = "modules pc base"
      may["report"] = "report base"
      n = split(files, all, " ")
      for (i = 1; i <= n; i++) {
        folder = all[i]; sub(/\/.*/, "", folder)
        if (all[i] != "main.cpp" && !(folder in layer)) {
          print src "/" all[i] ": in no layer (src/" folder ")"; bad = 1
        }
      }
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      folder = file; sub(/\/.*/, "", folder)
      target = header; sub(/\/.*/, "", target)
      if (file == "main.cpp" || !(folder in layer) || !(target in layer)) next
      from = layer[folder]; to = layer[target]
      if (index(" " may[from] " ", " " to " ") == 0) {
        print src "/" file ":" line ": " from " includes " header ": " from " may include only " may[from]
        bad = 1
      }
    }
    END { exit bad }'
