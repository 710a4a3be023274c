# Sourced by the scripts that run Wine. The machine's own serial ports are the terminal devices
# the kernel lists with hardware behind them (a UART, a USB adapter): pseudo-terminals and
# virtual consoles have none. On these machines one of them is the console.
machine_serial_ports() {
    local entry
    for entry in /sys/class/tty/*; do
        [ -e "$entry/device" ] && [ -c "/dev/${entry##*/}" ] && echo "/dev/${entry##*/}"
    done
    return 0
}
