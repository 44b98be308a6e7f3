#!/usr/bin/env bash
# Prepares a Python 3 interpreter for KX-57's notebook: installs Debian's
# NumPy, SymPy and Matplotlib, then makes a virtual environment that sees them
# at the place KX-57 looks first, $XDG_DATA_HOME/KX57/venv (by default
# ~/.local/share/KX57/venv). Set KX57_PYTHON to use another interpreter.
set -euo pipefail

packages=(python3 python3-venv python3-numpy python3-sympy python3-matplotlib)
missing=()
for pkg in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]} > 0)); then
  sudo=()
  [[ "$(id -u)" == 0 ]] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

data_home="${XDG_DATA_HOME:-}"
[[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
venv="$data_home/KX57/venv"
if [[ ! -x "$venv/bin/python" ]]; then
  mkdir -p "$(dirname "$venv")"
  /usr/bin/python3 -m venv --system-site-packages "$venv"
fi
"$venv/bin/python" -c 'import numpy, sympy, matplotlib; print("KX-57 Python ready:", __import__("sys").executable)'
