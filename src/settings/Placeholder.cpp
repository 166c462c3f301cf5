namespace settings {
}
