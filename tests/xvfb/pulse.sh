# A private PulseAudio server for the real-loop tests, sourced after
# window.sh (its $work and cleanup): its own runtime folder and socket under
# $work, no system or user configuration, a null sink "loop" whose monitor is
# remapped into the capture source "Loop capture", and a LADSPA filter sink
# "Loop high-pass" (swh-plugins' Butterworth high-pass at 2 kHz) in front of
# it. The server stops with the test, however it ends.
#
# As root (where CI runs) PulseAudio only warns that it is not meant for
# root; it runs as the user who starts it, here or anywhere.

pulse_pid=
# The sinks' and source's names, as SDL lists them.
loop_sink="Loop sink" loop_capture="Loop capture" highpass_sink="Loop high-pass"
highpass_hz=2000 highpass_r=1.4 pulse_rate=48000

stop_pulse() {
  [ -n "$pulse_pid" ] || return 0
  kill "$pulse_pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pulse_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pulse_pid" 2>/dev/null
  wait "$pulse_pid" 2>/dev/null
  pulse_pid=
}
# Chained before window.sh's own cleanup.
trap 'stop_pulse; cleanup' EXIT

# The filter sink's module line, also for loading it again by hand.
highpass_module="module-ladspa-sink sink_name=hp sink_master=loop plugin=butterworth_1902"
highpass_module+=" label=butthigh_iir control=$highpass_hz,$highpass_r"
highpass_module+=" sink_properties=\"device.description='$highpass_sink'\""

# Starts the server and exports what its clients need; returns 1 when it
# does not come up within 30 s (the test then skips).
start_pulse() {
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null || return 1
  [ -e /usr/lib/ladspa/butterworth_1902.so ] || return 1
  export XDG_RUNTIME_DIR="$work/pulse-run" PULSE_RUNTIME_PATH="$work/pulse-run/pulse"
  export PULSE_STATE_PATH="$work/pulse-state" PULSE_SERVER="unix:$work/pulse-run/native"
  export HOME="$work/pulse-home" PULSE_COOKIE="$work/pulse-home/cookie"
  unset PULSE_SINK PULSE_SOURCE
  mkdir -p "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  # SDL speaks to the server through libpulse; no other driver is tried.
  export SDL_AUDIODRIVER=pulseaudio
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L "module-null-sink sink_name=loop rate=$pulse_rate channels=2 $(
        )sink_properties=\"device.description='$loop_sink'\"" \
    -L "module-remap-source source_name=capture master=loop.monitor $(
        )source_properties=\"device.description='$loop_capture'\"" \
    -L "$highpass_module" \
    -L "module-native-protocol-unix socket=$work/pulse-run/native auth-anonymous=1" \
    >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 300); do
    kill -0 "$pulse_pid" 2>/dev/null || break
    if timeout 2 pactl list short sinks 2>/dev/null | grep -q '^[0-9]*[[:space:]]hp[[:space:]]'; then
      return 0
    fi
    sleep 0.1
  done
  cat "$work/pulse.log"
  stop_pulse
  return 1
}
