// Blocks the calling thread for at least 20 ms, handling no events meanwhile.
void Slow::write()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); //
}
