# Sourced: two Syncthing instances on this machine sharing one folder between
# two directories, on 127.0.0.1 only (no discovery, no relays, no NAT
# traversal, no usage or crash reports, no upgrades), each knowing the
# other's device id and address.
#
#   syncthing_pair <work dir> <folder 1> <folder 2>
#
# Keeps each instance's home and log under the work directory and appends
# their pids to the caller's `pids` array, which the caller stops.

# A free TCP port on 127.0.0.1, as the kernel hands one out.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

syncthing_pair() {
  local work=$1 n
  local -a folder=("" "$2" "$3") id=() port=()
  command -v syncthing >/dev/null || { echo "syncthing is not installed (scripts/deps)" >&2; return 1; }
  for n in 1 2; do
    # .stfolder marks the folder as there, so Syncthing syncs into it.
    mkdir -p "$work/home$n" "${folder[$n]}/.stfolder"
    syncthing generate --home="$work/home$n" --no-default-folder --skip-port-probing >/dev/null 2>&1
    id[n]=$(syncthing serve --home="$work/home$n" --device-id)
    port[n]=$(free_port)
  done
  for n in 1 2; do
    cat >"$work/home$n/config.xml" <<XML
<configuration version="36">
    <folder id="harrowtally-farm" label="farm" path="${folder[$n]}" type="sendreceive" rescanIntervalS="2" fsWatcherEnabled="true" fsWatcherDelayS="1">
        <device id="${id[1]}"></device>
        <device id="${id[2]}"></device>
    </folder>
    <device id="${id[1]}" name="one"><address>tcp://127.0.0.1:${port[1]}</address></device>
    <device id="${id[2]}" name="two"><address>tcp://127.0.0.1:${port[2]}</address></device>
    <gui enabled="false" tls="false"><address>127.0.0.1:0</address></gui>
    <options>
        <listenAddress>tcp://127.0.0.1:${port[$n]}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <stunKeepaliveStartS>0</stunKeepaliveStartS>
        <stunKeepaliveMinS>0</stunKeepaliveMinS>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <crashReportingEnabled>false</crashReportingEnabled>
        <startBrowser>false</startBrowser>
        <reconnectionIntervalS>1</reconnectionIntervalS>
    </options>
</configuration>
XML
    STNOUPGRADE=1 syncthing serve --home="$work/home$n" --no-browser --no-restart --no-upgrade \
      >"$work/syncthing$n.log" 2>&1 &
    pids+=($!)
  done
}
