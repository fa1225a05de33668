# bash completion for morvekcodec-cli: a command, then options and files.
_morvekcodec_cli() {
    local current=${COMP_WORDS[COMP_CWORD]} command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --) compopt -o default; COMPREPLY=(); return ;;
            -*) ;;
            *) [[ -n $command ]] || command=${COMP_WORDS[i]} ;;
        esac
    done
    if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "-h --help --version -q --quiet -c --stdout --" -- "$current"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "encrypt decrypt test" -- "$current"))
    else
        compopt -o default
        COMPREPLY=()
    fi
}
complete -F _morvekcodec_cli morvekcodec-cli
